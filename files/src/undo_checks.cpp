// SPDX-License-Identifier: GPL-3.0-or-later
// What undo checks before it trusts anything: the journal is the user's alone and reached
// without links, listed paths are plain, and items are the ones the run left.

#include "undo_journal_parts.h"

#include "safe_replace.h"
#include "zelvano/files/id3v1_tag.h"
#include "zelvano/platform/file_replace.h"
#include "zelvano/platform/posix_io.h"
#include "zelvano/platform/xdg_dirs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <span>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace zelvano::files {
namespace journal {

bool PlainPath(std::string_view path) {
    if (path.size() < 2 || path[0] != '/' || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 1;
    while (true) {
        const auto slash = path.find('/', start);
        const auto name = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::string_view NameOf(std::string_view path) {
    return path.substr(path.rfind('/') + 1);
}

std::string_view FolderOf(std::string_view path) {
    return path.substr(0, path.rfind('/'));
}

UndoJournal::Identity IdentityOf(const struct stat& st) {
    UndoJournal::Identity identity;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return identity;
}

std::optional<UndoJournal::Identity> IdentityAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return IdentityOf(st);
}

bool SameItem(const struct stat& found, const UndoJournal::Identity& expected) {
    return found.st_dev == expected.device && found.st_ino == expected.inode;
}

std::optional<std::string> ListedPath(const std::string& path, const std::string& workingFolder) {
    std::string full = path.starts_with('/') ? path : workingFolder + "/" + path;
    std::size_t resolvedUpTo = 0; // the end of the last part that is not a plain name
    for (std::size_t start = 1; start <= full.size();) {
        auto slash = full.find('/', start);
        if (slash == std::string::npos)
            slash = full.size();
        const std::string_view name(full.data() + start, slash - start);
        if (name.empty() || name == "." || name == "..")
            resolvedUpTo = slash;
        start = slash + 1;
    }
    if (resolvedUpTo == 0)
        return full;
    char* resolved = ::realpath(full.substr(0, resolvedUpTo).c_str(), nullptr);
    if (resolved == nullptr)
        return std::nullopt;
    std::string out = resolved;
    std::free(resolved);
    if (out == "/")
        out.clear();
    out += full.substr(resolvedUpTo);
    if (!PlainPath(out))
        return std::nullopt;
    return out;
}

std::optional<std::string> Untrusted(int fd, const std::string& path, bool folder) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return path + ": " + platform::ErrnoText(errno);
    if ((folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        return path + ": not the user's own " + (folder ? "folder" : "file") +
               ", or others may write in it: the undo journal is not trusted";
    }
    return std::nullopt;
}

std::optional<std::string> ReadKeptTag(int keptFolder, const std::string& name) {
    platform::UniqueFd kept(::openat(keptFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    std::string bytes(kId3v1TagSize, '\0');
    if (!kept.Valid() || ::pread(kept.Get(), bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> KeptProblem(int keptFolder, const UndoJournal::Record& record, const std::string& keptPath) {
    platform::UniqueFd kept(::openat(keptFolder, record.kept.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!kept.Valid() || ::fstat(kept.Get(), &st) != 0)
        return std::string(": its original is missing from the undo journal");
    if (!S_ISREG(st.st_mode))
        return ": its original " + keptPath + "/" + record.kept + " is not a file";
    // An original the run exchanged into the journal is the very file, with its own owner;
    // anything else there the journal wrote itself.
    const bool theOriginal = record.kind == 'F' && SameItem(st, record.before);
    if (!theOriginal && (st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)) {
        return ": its original " + keptPath + "/" + record.kept +
               " is not the user's own file, or others may write in it: the undo journal is not trusted";
    }
    const std::int64_t expected = record.kind == 'T' ? static_cast<std::int64_t>(kId3v1TagSize) : record.before.size;
    if (st.st_size != expected)
        return ": its original " + keptPath + "/" + record.kept + " was changed in the undo journal";
    return std::nullopt;
}

std::optional<std::string> OpenJournalFolder(const fs::path& folder, bool create, int& fd) {
    fd = -1;
    if (create) {
        std::error_code ignored; // a parent that cannot be made fails the mkdir below
        fs::create_directories(folder.parent_path(), ignored);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot create the undo folder " + folder.string() + ": " + platform::ErrnoText(errno);
    }
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (!create && errno == ENOENT)
            return std::nullopt; // no journal at all
        return "cannot open the undo folder " + folder.string() + ": " + platform::ErrnoText(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && create && (st.st_mode & 077) != 0) {
        // Ours, and opened to others: a run closes it before it keeps anything there (what
        // others may have put there meanwhile is not ours, and undo refuses it).
        ::fchmod(fd, 0700);
    }
    if (auto problem = Untrusted(fd, folder.string(), true)) {
        ::close(fd);
        fd = -1;
        return problem;
    }
    return std::nullopt;
}

} // namespace journal

} // namespace zelvano::files
