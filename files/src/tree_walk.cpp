// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over a folder tree: each folder listed whole before anything in it changes, depth
// first with a bounded number of open folders.

#include "safe_replace.h"
#include "translation_run.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::files {

void TranslationRun::TranslateFile(int dirFd, const std::string& folderPath, const std::string& name, EntryKind kind) {
    found_ = 1;
    if (run_.onItem)
        run_.onItem(JoinPath(folderPath, name));
    Folder folder(dirFd, folderPath);
    ProcessFile(folder, name, kind);
    ItemDone();
}

void TranslationRun::TranslateFolder(const std::string& path) {
    found_ = 1;
    platform::UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.Valid()) {
        Fail(path, "cannot enter the folder: " + platform::ErrnoText(errno));
    } else if (request_.allFiles || request_.allFolders || request_.allSubFolders) {
        WalkTree(std::move(dir), path);
    }
    dir.Close();
    if (request_.selectedFolder && !Cancelled())
        RenameSelectedFolder(path);
    ItemDone();
}

std::optional<std::vector<Entry>> TranslationRun::List(int dirFd, const std::string& path) {
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        Fail(path, "cannot list the folder: " + platform::ErrnoText(errno));
        if (listFd >= 0)
            ::close(listFd);
        return std::nullopt;
    }
    std::vector<Entry> entries;
    errno = 0;
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view name = d->d_name;
        if (name == "." || name == "..")
            continue;
        EntryKind kind = EntryKind::Other;
        switch (d->d_type) {
        case DT_DIR:
            kind = EntryKind::Folder;
            break;
        case DT_REG:
            kind = EntryKind::File;
            break;
        case DT_LNK:
            kind = EntryKind::Link;
            break;
        case DT_UNKNOWN: {
            struct stat st {};
            if (::fstatat(dirFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                kind = KindOfMode(st.st_mode);
            break;
        }
        default:
            break;
        }
        if (kind == EntryKind::Link) {
            struct stat target {};
            if (::fstatat(dirFd, d->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode))
                kind = EntryKind::FolderLink;
            errno = 0;
        }
        if (const auto owner = TemporaryFileOwner(name)) {
            // Never an item; one left by a killed run is removed (a dry run changes nothing).
            if (!run_.dryRun)
                RemoveStaleTemporaryFile(dirFd, d->d_name, *owner);
            errno = 0; // readdir's end is told by errno
            continue;
        }
        entries.push_back(Entry{std::string(name), kind});
    }
    const int listError = errno;
    ::closedir(dir);
    if (listError != 0) {
        Fail(path, "cannot list the folder completely: " + platform::ErrnoText(listError));
    }
    return entries;
}

void TranslationRun::WalkTree(platform::UniqueFd root, const std::string& rootPath) {
    path_ = rootPath;
    std::vector<Frame> stack;
    if (!EnterFolder(stack, std::move(root)))
        return;
    while (!stack.empty()) {
        Frame& top = stack.back();
        top.folder.path = std::string_view(path_).substr(0, top.pathLength);
        if (top.next == top.entries.size() || Cancelled()) {
            LeaveFolder(stack);
            continue;
        }
        const Entry& entry = top.entries[top.next];
        if (run_.onItem)
            run_.onItem(JoinPath(top.folder.path, entry.name));
        if (entry.kind == EntryKind::Folder && request_.allSubFolders) {
            platform::UniqueFd sub(
                ::openat(top.fd.Get(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.Valid()) {
                path_.resize(top.pathLength);
                if (path_.empty() || path_.back() != '/')
                    path_ += '/';
                path_ += entry.name;
                EnterFolder(stack, std::move(sub));
                continue; // the entry is finished when the walk is back from it
            }
            Fail(JoinPath(top.folder.path, entry.name), "cannot enter the folder: " + platform::ErrnoText(errno));
        }
        FinishEntry(top);
    }
}

bool TranslationRun::EnterFolder(std::vector<Frame>& stack, platform::UniqueFd fd) {
    Frame frame;
    struct stat st {};
    if (::fstat(fd.Get(), &st) == 0) {
        frame.device = st.st_dev;
        frame.inode = st.st_ino;
    }
    frame.pathLength = path_.size();
    auto entries = List(fd.Get(), path_);
    if (!entries) {
        if (!stack.empty())
            FinishEntry(stack.back());
        return false;
    }
    frame.entries = std::move(*entries);
    found_ += frame.entries.size();
    if (run_.onProgress)
        run_.onProgress(done_, found_);
    frame.fd = std::move(fd);
    frame.folder.fd = frame.fd.Get();
    stack.push_back(std::move(frame));
    if (stack.size() > kMaxOpenFolders)
        stack[stack.size() - 1 - kMaxOpenFolders].fd.Close();
    return true;
}

void TranslationRun::LeaveFolder(std::vector<Frame>& stack) {
    Frame left = std::move(stack.back());
    stack.pop_back();
    if (stack.empty())
        return;
    Frame& parent = stack.back();
    if (!parent.fd.Valid()) {
        platform::UniqueFd reopened(::openat(left.fd.Get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!reopened.Valid() || ::fstat(reopened.Get(), &st) != 0 || st.st_dev != parent.device ||
            st.st_ino != parent.inode) {
            const int error = reopened.Valid() ? ESTALE : errno;
            path_.resize(parent.pathLength);
            Fail(path_, "the rest of the folder was not reached: cannot return to it: " + platform::ErrnoText(error));
            parent.entries.resize(parent.next); // nothing more is done in it; it is left next
            return;
        }
        parent.fd = std::move(reopened);
        parent.folder.fd = parent.fd.Get();
    }
    left.fd.Close();
    path_.resize(parent.pathLength);
    parent.folder.path = std::string_view(path_).substr(0, parent.pathLength);
    FinishEntry(parent);
}

void TranslationRun::FinishEntry(Frame& frame) {
    const Entry& entry = frame.entries[frame.next];
    frame.folder.path = std::string_view(path_).substr(0, frame.pathLength);
    if (!Cancelled()) {
        if (entry.kind == EntryKind::Folder || entry.kind == EntryKind::FolderLink) {
            if (request_.allFolders)
                RenameItem(frame.folder, entry.name, entry.kind == EntryKind::Folder);
        } else if (request_.allFiles) {
            ProcessFile(frame.folder, entry.name, entry.kind);
        }
    }
    ItemDone();
    ++frame.next;
}

} // namespace zelvano::files
