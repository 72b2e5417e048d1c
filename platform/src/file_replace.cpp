// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/file_replace.h"

#include "zelvano/platform/posix_io.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::platform {

bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, FileAccess access) {
    // A device, a pipe or a socket is never a file's content: renaming over it would take
    // the node away from every program that uses it (for root, even /dev/null).
    struct stat existing {};
    const bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
        return false;
    const std::filesystem::path folder = path.parent_path();
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    if (path.filename().string().size() + 8 > NAME_MAX)
        pattern = (folder / ".zelvano.XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    mode_t mode = 0666;
    if (access == FileAccess::Private) {
        mode = 0600;
    } else if (exists && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes);
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(pattern.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(pattern.c_str());
    return ok;
}

} // namespace zelvano::platform
