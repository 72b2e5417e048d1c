// SPDX-License-Identifier: GPL-3.0-or-later
#include "safe_replace.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zelvano::files {

std::string ErrorText(const char* what, int error) {
    return std::string(what) + ": " + platform::ErrnoText(error);
}

bool WriteAll(int fd, std::string_view bytes, const char* what, std::string& error) {
    if (platform::WriteAll(fd, bytes))
        return true;
    error = ErrorText(what, errno);
    return false;
}

namespace {

constexpr std::string_view kTemporaryPrefix = ".zelvano-";
constexpr std::string_view kTemporarySuffix = ".tmp";

} // namespace

std::string TemporaryName() {
    static std::atomic<unsigned long> counter{0};
    static const std::string process = std::to_string(::getpid());
    return std::string(kTemporaryPrefix) + process + "-" + std::to_string(counter.fetch_add(1)) +
           std::string(kTemporarySuffix);
}

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Access control lists, labels and user attributes live in extended attributes. One the
// new file cannot take (a file system without them, a name that needs privileges) is left
// out rather than holding the conversion back.
void CopyExtendedAttributes(int from, int to) {
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0)
        return;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::flistxattr(from, names.data(), names.size());
    if (size <= 0)
        return;
    names.resize(static_cast<std::size_t>(size));
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const char* attribute = names.c_str() + at;
        at += std::strlen(attribute) + 1;
        const ssize_t length = ::fgetxattr(from, attribute, nullptr, 0);
        if (length < 0)
            continue;
        value.resize(static_cast<std::size_t>(length));
        const ssize_t got = ::fgetxattr(from, attribute, value.data(), value.size());
        if (got < 0)
            continue;
        ::fsetxattr(to, attribute, value.data(), static_cast<std::size_t>(got), 0);
    }
}

bool RenameFlagUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// The file as it was read: the same file, not written to since.
bool SameFileAsRead(const struct stat& now, const struct stat& read) {
    return now.st_dev == read.st_dev && now.st_ino == read.st_ino && now.st_size == read.st_size &&
           now.st_mtim.tv_sec == read.st_mtim.tv_sec && now.st_mtim.tv_nsec == read.st_mtim.tv_nsec;
}

constexpr const char* kChangedMeanwhile = "not rewritten: another program changed the file while it was converted";

// After an exchange of names failed with `exchangeError`: true when the file system has no
// exchange and a checked rename should be used instead; else false with `error` set.
bool ExchangeUnsupported(int exchangeError, std::string& error) {
    if (exchangeError == ENOENT) {
        error = kChangedMeanwhile; // the file is gone
        return false;
    }
    if (!RenameFlagUnsupported(exchangeError)) {
        error = ErrorText("cannot put the new content in place", exchangeError);
        return false;
    }
    return true;
}

} // namespace

std::optional<pid_t> TemporaryFileOwner(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
        return std::nullopt;
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || !AllDigits(name.substr(0, dash)) || !AllDigits(name.substr(dash + 1)))
        return std::nullopt;
    const long long pid = std::stoll(std::string(name.substr(0, dash)));
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool RemoveStaleTemporaryFile(int dirFd, const std::string& name, pid_t owner) {
    // A process that still runs (ours included) may yet put its file in place.
    if (owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
        return false;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid()) {
        return false;
    }
    return ::unlinkat(dirFd, name.c_str(), 0) == 0;
}

int RenameNoReplace(int dirFd, const std::string& from, const std::string& to, bool isFolder, RenameMethod method) {
    int error = 0;
    if (method == RenameMethod::NoReplaceFlag) {
        if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        error = errno;
        if (!RenameFlagUnsupported(error))
            return error;
        method = RenameMethod::HardLink;
    }
    // A file system without RENAME_NOREPLACE. A file can take its new name as a second
    // hard link, which fails when the name is taken, and then drop the old one.
    if (method == RenameMethod::HardLink && !isFolder) {
        if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) == 0) {
            if (::unlinkat(dirFd, from.c_str(), 0) == 0)
                return 0;
            error = errno;
            ::unlinkat(dirFd, to.c_str(), 0);
            return error;
        }
        error = errno;
        if (error == EEXIST)
            return EEXIST;
    }
    // No hard links either (or a folder): check, then rename.
    struct stat target {};
    if (::fstatat(dirFd, to.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    if (::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0)
        return 0;
    return errno;
}

std::optional<ReplacementFile> ReplacementFile::Create(int dirFd, std::string& error, bool mayBeUnnamed) {
    // An unnamed file first: if the process dies while writing, nothing is left behind.
    // It gets its name through /proc when its content is complete.
    static const bool canNameUnnamed = ::access("/proc/self/fd", X_OK) == 0;
    int fd = -1;
    if (canNameUnnamed && mayBeUnnamed) {
        fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            return ReplacementFile(dirFd, platform::UniqueFd(fd), {});
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName();
        fd = ::openat(dirFd, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            return ReplacementFile(dirFd, platform::UniqueFd(fd), std::move(name));
        if (errno != EEXIST)
            break;
    }
    error = ErrorText("cannot create a temporary file in the folder", errno);
    return std::nullopt;
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : dirFd_(other.dirFd_), fd_(std::move(other.fd_)), name_(std::move(other.name_)) {
    other.name_.clear();
}

ReplacementFile::~ReplacementFile() {
    if (!name_.empty())
        ::unlinkat(dirFd_, name_.c_str(), 0);
}

bool ReplacementFile::Restart(std::string& error) {
    if (::ftruncate(fd_.Get(), 0) != 0 || ::lseek(fd_.Get(), 0, SEEK_SET) != 0) {
        error = ErrorText("cannot write the temporary file", errno);
        return false;
    }
    return true;
}

bool ReplacementFile::GiveName(std::string& error) {
    if (!name_.empty())
        return true;
    const std::string fdPath = "/proc/self/fd/" + std::to_string(fd_.Get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName();
        if (::linkat(AT_FDCWD, fdPath.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name_ = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    error = ErrorText("cannot name the temporary file", errno);
    return false;
}

bool ReplacementFile::Replace(const std::string& name, int originalFd, const struct stat& original,
                              bool folderSetsGroup, std::string& error, SwapMethod method,
                              const KeptContentPlace* keep) {
    // The owner first: changing it may clear set-id bits that the mode then restores. A new
    // file is already ours, with our group unless the folder gives it its own.
    static const uid_t user = ::geteuid();
    static const gid_t group = ::getegid();
    const bool sameOwner = original.st_uid == user && original.st_gid == group && !folderSetsGroup;
    if (!sameOwner && ::fchown(fd_.Get(), original.st_uid, original.st_gid) != 0) {
        ::fchown(fd_.Get(), static_cast<uid_t>(-1), original.st_gid); // a group we belong to, at least
    }
    CopyExtendedAttributes(originalFd, fd_.Get());
    if (::fchmod(fd_.Get(), original.st_mode & 07777) != 0) {
        error = ErrorText("cannot give the new content the file's permissions", errno);
        return false;
    }
    // The new content is on the disk before its name is: after a power cut the file holds
    // the old content or the new, never an empty or partly written file.
    if (::fdatasync(fd_.Get()) != 0) {
        error = ErrorText("cannot write the new content to the disk", errno);
        return false;
    }
    bool swapped = false;
    if (keep != nullptr) {
        swapped = SwapKeeping(name, originalFd, original, method, *keep, error);
    } else if (GiveName(error)) {
        swapped = Swap(name, original, method, error);
    }
    // The swap itself, so that it outlasts a power cut too (the file's own folder; a kept
    // original moved with it in the same step).
    if (swapped)
        ::fsync(dirFd_);
    return swapped;
}

bool ReplacementFile::LinkOriginal(int originalFd, const std::string& name, const KeptContentPlace& keep,
                                   std::string& error) {
    // Through the descriptor the very file that was read gets the second name; without /proc,
    // the file by its name (a different one there is caught before the swap).
    static const bool viaProc = ::access("/proc/self/fd", X_OK) == 0;
    const int linked = viaProc ? ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(originalFd)).c_str(),
                                          keep.folderFd, keep.name.c_str(), AT_SYMLINK_FOLLOW)
                               : ::linkat(dirFd_, name.c_str(), keep.folderFd, keep.name.c_str(), 0);
    if (linked != 0) {
        error = ErrorText("cannot keep the replaced content", errno);
        return false;
    }
    return true;
}

bool ReplacementFile::SwapKeeping(const std::string& name, int originalFd, const struct stat& original,
                                  SwapMethod method, const KeptContentPlace& keep, std::string& error) {
    if (method == SwapMethod::Exchange) {
        // The new content takes its name at `keep` and is exchanged with the original in one
        // step, which leaves the original there: no second name to give the original first,
        // and none to remove after.
        const bool wasNamed = !name_.empty();
        const bool parked = wasNamed ? ::renameat(dirFd_, name_.c_str(), keep.folderFd, keep.name.c_str()) == 0
                                     : ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd_.Get())).c_str(),
                                                keep.folderFd, keep.name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        const auto unpark = [&] {
            if (wasNamed)
                ::renameat(keep.folderFd, keep.name.c_str(), dirFd_, name_.c_str());
            else
                ::unlinkat(keep.folderFd, keep.name.c_str(), 0);
        };
        if (parked) {
            if (::renameat2(keep.folderFd, keep.name.c_str(), dirFd_, name.c_str(), RENAME_EXCHANGE) == 0) {
                name_.clear();
                struct stat out {};
                if (::fstatat(keep.folderFd, keep.name.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 &&
                    SameFileAsRead(out, original)) {
                    return true;
                }
                if (::renameat2(keep.folderFd, keep.name.c_str(), dirFd_, name.c_str(), RENAME_EXCHANGE) != 0) {
                    // The other program's file goes back beside the converted one, never away.
                    std::string aside = TemporaryName();
                    if (::renameat(keep.folderFd, keep.name.c_str(), dirFd_, aside.c_str()) != 0)
                        aside = keep.name;
                    error = std::string(kChangedMeanwhile) + "; its new content is in '" + aside +
                            "' and the converted content in '" + name + "'";
                    return false;
                }
                ::unlinkat(keep.folderFd, keep.name.c_str(), 0);
                error = kChangedMeanwhile;
                return false;
            }
            const int exchangeError = errno;
            unpark();
            if (!ExchangeUnsupported(exchangeError, error))
                return false;
            method = SwapMethod::CheckThenRename;
        }
    }
    // The original gets a second name at `keep` before the new content takes its place.
    if (!LinkOriginal(originalFd, name, keep, error))
        return false;
    if (!GiveName(error) || !Swap(name, original, method, error)) {
        ::unlinkat(keep.folderFd, keep.name.c_str(), 0);
        return false;
    }
    return true;
}

bool ReplacementFile::Swap(const std::string& name, const struct stat& original, SwapMethod method,
                           std::string& error) {
    if (method == SwapMethod::Exchange) {
        if (::renameat2(dirFd_, name_.c_str(), dirFd_, name.c_str(), RENAME_EXCHANGE) == 0) {
            // The temporary name now holds what stood at `name` a moment ago.
            struct stat out {};
            const bool same =
                ::fstatat(dirFd_, name_.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 && SameFileAsRead(out, original);
            if (same) {
                ::unlinkat(dirFd_, name_.c_str(), 0);
                name_.clear();
                return true;
            }
            if (::renameat2(dirFd_, name_.c_str(), dirFd_, name.c_str(), RENAME_EXCHANGE) != 0) {
                // The other program's file stays, under the temporary name; it is never removed.
                error = std::string(kChangedMeanwhile) + "; its new content is in '" + name_ +
                        "' and the converted content in '" + name + "'";
                name_.clear();
                return false;
            }
            error = kChangedMeanwhile;
            return false;
        }
        if (!ExchangeUnsupported(errno, error))
            return false;
    }
    // No exchange on this file system: a save that lands between the check and the rename
    // is lost, but one made during the conversion is not.
    struct stat current {};
    if (::fstatat(dirFd_, name.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0 || !SameFileAsRead(current, original)) {
        error = kChangedMeanwhile;
        return false;
    }
    if (::renameat(dirFd_, name_.c_str(), dirFd_, name.c_str()) != 0) {
        error = ErrorText("cannot put the new content in place", errno);
        return false;
    }
    name_.clear();
    return true;
}

} // namespace zelvano::files
