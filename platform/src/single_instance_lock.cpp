// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/single_instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::platform {
namespace {

namespace fs = std::filesystem;

// Opens `folder`, making it first when it is missing. It must be a real folder (not a link)
// owned by this user and closed to everyone else: in a shared place such as /tmp, a folder
// someone else made first, or one they may write in, would let them hold or remove the
// lock and put their own socket beside it. Looked at on the open folder, so it cannot be
// swapped between the look and the use.
int OpenPrivateFolder(const fs::path& folder, std::string& problem) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "cannot create the folder " + folder.string() + ": " + std::strerror(errno);
        return -1;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot open the folder " + folder.string() + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
        problem = "the folder " + folder.string() + " is not a private folder of this user (mode 0700); remove it";
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

fs::path SingleInstanceLock::DefaultPath() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        return fs::path(runtime) / "zelvano" / "Zelvano 6.0.lock";
    }
    return fs::path("/tmp") / ("zelvano-" + std::to_string(::geteuid())) / "Zelvano 6.0.lock";
}

std::optional<std::string> SingleInstanceLock::FolderProblem(const fs::path& path) {
    const fs::path folder = path.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional<std::string>("cannot open the folder " + folder.string());
    struct stat st {};
    const bool sound = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
    ::close(fd);
    if (sound)
        return std::nullopt;
    return "the folder " + folder.string() + " is not a private folder of this user (mode 0700); remove it";
}

SingleInstanceLock::SingleInstanceLock(const fs::path& path) {
    const int folder = OpenPrivateFolder(path.parent_path(), problem_);
    if (folder < 0)
        return;
    fd_ = ::openat(folder, path.filename().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int openError = errno;
    ::close(folder);
    if (fd_ < 0) {
        problem_ = "cannot open " + path.string() + ": " + std::strerror(openError);
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        problem_ = path.string() + " is not a file of this user that only this user may write; remove it";
        ::close(fd_);
        fd_ = -1;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Acquired;
        return;
    }
    const int lockError = errno;
    state_ = lockError == EWOULDBLOCK ? State::HeldByOther : State::Unavailable;
    if (state_ == State::Unavailable)
        problem_ = "cannot lock " + path.string() + ": " + std::strerror(lockError);
    ::close(fd_);
    fd_ = -1;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing releases the lock
}

} // namespace zelvano::platform
