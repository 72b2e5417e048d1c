// SPDX-License-Identifier: GPL-3.0-or-later
// What a dry run checks in place of making a change, so that it lists what the real run
// would do and fails where it would fail.

#include "translation_run.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::files {

int TranslationRun::CheckPlannedRename(const Folder& folder, const std::string& newName) {
    if (folder.plannedAdded.contains(newName))
        return EEXIST;
    struct stat st {};
    if (!folder.plannedRemoved.contains(newName) &&
        ::fstatat(folder.fd, newName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    const long nameMax = ::fpathconf(folder.fd, _PC_NAME_MAX);
    if (nameMax > 0 && newName.size() > static_cast<std::size_t>(nameMax))
        return ENAMETOOLONG;
    return CannotCreateIn(folder);
}

int TranslationRun::CannotCreateIn(const Folder& folder) {
    return ::faccessat(folder.fd, ".", W_OK | X_OK, AT_EACCESS) != 0 ? errno : 0;
}

void TranslationRun::PlanRewrite(const Folder& folder, FileChangeKind kind, const std::string& path,
                                 const std::string& codePage) {
    if (const int error = CannotCreateIn(folder); error != 0) {
        Fail(path, "cannot create a temporary file in the folder: " + platform::ErrnoText(error));
    } else {
        Report(kind, path, {}, codePage);
    }
}

} // namespace zelvano::files
