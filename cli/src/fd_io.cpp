#include "fd_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::cli {
namespace {

constexpr std::size_t kOutputBuffer = 1 << 20;

std::string ErrnoText() {
    return std::strerror(errno);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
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

void OutputFile::WriteThrough(std::string_view bytes) {
    Flush();
    if (!bytes.empty() && !failed_)
        failed_ = !WriteAll(fd_, bytes.data(), bytes.size());
}

bool OutputFile::Flush() {
    if (!buffer_.empty() && !failed_)
        failed_ = !WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return !failed_;
}

} // namespace zelvano::cli
