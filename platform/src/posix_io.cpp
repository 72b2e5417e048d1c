// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/posix_io.h"

#include <cerrno>
#include <cstring>

namespace zelvano::platform {

bool WriteAll(int fd, const void* data, std::size_t size) noexcept {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // Nothing taken and no error: trying again would spin.
            errno = EIO;
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, std::string& bytes) {
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string ErrnoText(int error) {
    // strerror may share one buffer between threads; the GNU strerror_r answers either its
    // own constant text or the buffer given.
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

} // namespace zelvano::platform
