#include "fd_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(other.fd_), owned_(other.owned_), start_(other.start_), name_(std::move(other.name_)) {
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
        error = "cannot read: " + ErrnoText();
        return false;
    }
}

bool InputFile::EnsureRereadable(std::string& error) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        start_ = ::lseek(fd_, 0, SEEK_CUR);
        if (start_ >= 0)
            return true;
    }
    return SpoolToTemporaryFile(error);
}

bool InputFile::Rewind(std::string& error) {
    if (::lseek(fd_, start_, SEEK_SET) < 0) {
        error = "cannot read again: " + ErrnoText();
        return false;
    }
    return true;
}

bool InputFile::SpoolToTemporaryFile(std::string& error) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/zelvano-cli-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int spool = ::mkostemp(name.data(), O_CLOEXEC);
    if (spool < 0) {
        error = "cannot create a temporary file: " + ErrnoText();
        return false;
    }
    ::unlink(name.data());
    std::vector<char> buffer(1 << 20);
    for (;;) {
        std::size_t got = 0;
        if (!Read(buffer.data(), buffer.size(), got, error)) {
            ::close(spool);
            return false;
        }
        if (got == 0)
            break;
        if (!WriteAll(spool, buffer.data(), got)) {
            error = "cannot write a temporary file: " + ErrnoText();
            ::close(spool);
            return false;
        }
    }
    if (owned_)
        ::close(fd_);
    fd_ = spool;
    owned_ = true;
    start_ = 0;
    return Rewind(error);
}

void OutputFile::Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kOutputBuffer)
        Flush();
}

bool OutputFile::Flush() {
    if (!buffer_.empty() && !failed_)
        failed_ = !WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return !failed_;
}

} // namespace zelvano::cli
