// SPDX-License-Identifier: GPL-3.0-or-later
// Renames: the items of the walk, and the folder the request names.

#include "safe_replace.h"
#include "translation_run.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::files {

void TranslationRun::RenameItem(Folder& folder, const std::string& name, bool isFolder) {
    const std::string newName = names_.NewName(name);
    if (newName == name)
        return;
    const std::string path = JoinPath(folder.path, name);
    if (auto reason = names_.Problem() ? names_.Problem() : UnsafeNameReason(newName)) {
        Fail(path, "not renamed: " + *reason);
        return;
    }
    const std::string newPath = JoinPath(folder.path, newName);
    if (run_.dryRun) {
        if (const int error = CheckPlannedRename(folder, newName); error != 0) {
            Fail(path, RenameFailure(newName, error));
            return;
        }
        folder.plannedRemoved.insert(name);
        folder.plannedAdded.erase(name);
        folder.plannedAdded.insert(newName);
        folder.plannedRemoved.erase(newName);
    } else if (ChangeSite site = RenameSite(folder, name); !MayChange(FileChangeKind::Rename, path, newPath, site)) {
        return;
    } else if (const int error = RenameNoReplace(folder.fd, name, newName, isFolder); error != 0) {
        Fail(path, RenameFailure(newName, error));
        return;
    }
    Report(FileChangeKind::Rename, path, newPath);
}

std::string TranslationRun::RenameFailure(const std::string& newName, int error) {
    if (error == EEXIST || error == ENOTEMPTY)
        return "not renamed: '" + newName + "' already exists";
    return "cannot rename to '" + newName + "': " + platform::ErrnoText(error);
}

void TranslationRun::RenameSelectedFolder(const std::string& typed) {
    // "." or "..": the folder they stand for, by its full path.
    std::string path = typed;
    if (const auto last = path.substr(path.rfind('/') + 1); last == "." || last == "..") {
        if (char* resolved = ::realpath(typed.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        }
    }
    const auto slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        Fail(path, "the folder cannot be renamed by this path");
        return;
    }
    platform::UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid()) {
        Fail(path, "cannot enter the containing folder: " + platform::ErrnoText(errno));
        return;
    }
    const std::string folderPath = slash == std::string::npos ? "." : parent;
    Folder folder(dir.Get(), folderPath);
    RenameItem(folder, name, true);
}

} // namespace zelvano::files
