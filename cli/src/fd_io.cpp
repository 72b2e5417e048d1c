// SPDX-License-Identifier: GPL-3.0-or-later
#include "fd_io.h"

#include "zelvano/platform/posix_io.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::cli {
namespace {

constexpr std::size_t kOutputBuffer = 1 << 20;

std::string ErrnoText() {
    return platform::ErrnoText(errno);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::optional<InputFile> InputFile::Open(const std::string& path, std::string& error) {
    if (path == "-")
        return Borrow(STDIN_FILENO, "standard input");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open: " + ErrnoText();
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = "is a folder";
        return std::nullopt;
    }
    return InputFile(fd, true, path);
}

InputFile InputFile::Borrow(int fd, std::string name) {
    return InputFile(fd, false, std::move(name));
}

InputFile::InputFile(InputFile&& other) noexcept : fd_(other.fd_), owned_(other.owned_), name_(std::move(other.name_)) {
    other.fd_ = -1;
    other.owned_ = false;
}

InputFile::~InputFile() {
    if (owned_ && fd_ >= 0)
        ::close(fd_);
}

bool InputFile::Read(char* buffer, std::size_t capacity, std::size_t& got, std::string& error) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, capacity);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor left non-blocking by whoever opened it: wait for input as a
            // blocking read would.
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        error = "cannot read: " + ErrnoText();
        return false;
    }
}

void OutputFile::Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kOutputBuffer)
        Flush();
}

void OutputFile::WriteOut(std::string_view bytes) {
    if (bytes.empty() || failed_)
        return;
    if (!platform::WriteAll(fd_, bytes.data(), bytes.size())) {
        failed_ = true;
        closed_ = errno == EPIPE;
    }
}

void OutputFile::WriteThrough(std::string_view bytes) {
    Flush();
    WriteOut(bytes);
}

bool OutputFile::Flush() {
    WriteOut(buffer_);
    buffer_.clear();
    return !failed_;
}

std::optional<ReplacementFile> ReplacementFile::Create(const std::string& target, std::string& error) {
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        error = "is a folder";
        return std::nullopt;
    }
    // Renaming over a device, a pipe or a socket would take the node from every program
    // that uses it.
    if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        error = "is not a regular file";
        return std::nullopt;
    }
    const std::string folder = FolderOf(target);
    const auto slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "/." + name + ".XXXXXX";
    if (name.size() + 8 > NAME_MAX)
        temporary = folder + "/.zelvano.XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a file in " + folder + ": " + ErrnoText();
        return std::nullopt;
    }
    mode_t mode = 0666;
    if (exists && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    if (::fchmod(fd, mode) != 0) {
        error = "cannot set the permissions: " + ErrnoText();
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    return ReplacementFile(fd, target, std::move(temporary));
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : fd_(other.fd_), target_(std::move(other.target_)), temporary_(std::move(other.temporary_)) {
    other.fd_ = -1;
    other.temporary_.clear();
}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

bool ReplacementFile::Commit(std::string& error) {
    // The content reaches the disk before the name does, so a power cut never leaves the
    // target empty; the folder is flushed after the rename, so the new name stays.
    bool ok = ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok)
        ok = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        error = "cannot write: " + ErrnoText();
        return false;
    }
    temporary_.clear();
    if (const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace zelvano::cli
