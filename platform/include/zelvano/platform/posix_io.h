// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few descriptor chores every layer needs: an owned descriptor, writing or reading all
// of something through calls that may stop short or be interrupted, and the system's words
// for an errno.

#include <cstddef>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace zelvano::platform {

// An owned file descriptor, closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Close(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Writes all `size` bytes, going on after an interruption and after a write that took only
// part of them. False, with errno set, when a write fails (EIO for one that takes nothing).
// Calls nothing but write(), so a signal handler may use it.
bool WriteAll(int fd, const void* data, std::size_t size) noexcept;
inline bool WriteAll(int fd, std::string_view bytes) noexcept {
    return WriteAll(fd, bytes.data(), bytes.size());
}

// Appends everything `fd` yields up to its end to `bytes`, going on after an interruption.
// False, with errno set, when a read fails; what was read stays in `bytes`.
bool ReadAll(int fd, std::string& bytes);

// The system's words for `error` (an errno value). Safe on any thread.
std::string ErrnoText(int error);

} // namespace zelvano::platform
