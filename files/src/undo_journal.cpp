// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/files/undo_journal.h"

#include "safe_replace.h"
#include "undo_journal_parts.h"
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

void RemoveFolderOfFiles(int parent, const std::string& name) {
    platform::UniqueFd dir(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.Valid()) {
        std::vector<std::string> names;
        if (DIR* list = ::fdopendir(::dup(dir.Get()))) {
            while (const dirent* entry = ::readdir(list)) {
                const std::string_view entryName = entry->d_name;
                if (entryName != "." && entryName != "..")
                    names.emplace_back(entryName);
            }
            ::closedir(list);
        }
        const auto remove = [&](std::size_t first) {
            for (std::size_t i = first; i < names.size(); i += 2)
                ::unlinkat(dir.Get(), names[i].c_str(), 0);
        };
        std::thread helper;
        try {
            helper = std::thread(remove, 1);
        } catch (const std::system_error&) {
            remove(1);
        }
        remove(0);
        if (helper.joinable())
            helper.join();
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

void RemoveDropped(int folder) {
    platform::UniqueFd owned(folder);
    std::vector<std::string> dropped;
    if (DIR* list = ::fdopendir(::dup(folder))) {
        while (const dirent* entry = ::readdir(list)) {
            if (std::string_view(entry->d_name).starts_with(kDroppedPrefix))
                dropped.emplace_back(entry->d_name);
        }
        ::closedir(list);
    }
    for (const std::string& name : dropped)
        RemoveFolderOfFiles(folder, name);
}

} // namespace journal

using namespace journal;

fs::path UndoJournal::DefaultFolder() {
    return platform::XdgStateHome() / "zelvano" / "undo";
}

UndoJournal::UndoJournal(fs::path folder) : folder_(std::move(folder)) {}

UndoJournal::~UndoJournal() {
    End();
}

std::optional<std::string> UndoJournal::OpenFolder(bool create) {
    if (folderFd_ >= 0)
        return std::nullopt;
    return OpenJournalFolder(folder_, create, folderFd_);
}

std::optional<std::string> UndoJournal::Lock() {
    const std::string path = (folder_ / kLockName).string();
    lockFd_ = ::openat(folderFd_, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0)
        return "cannot open " + path + ": " + platform::ErrnoText(errno);
    if (auto problem = Untrusted(lockFd_, path, false)) {
        Unlock();
        return problem;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        Unlock();
        if (error == EWOULDBLOCK) {
            heldByAnotherRun_ = true;
            return "another translation is running (its undo journal " + folder_.string() +
                   " is in use); try again when it has ended";
        }
        return "cannot lock " + path + ": " + platform::ErrnoText(error);
    }
    return std::nullopt;
}

void UndoJournal::Unlock() {
    if (lockFd_ >= 0)
        ::close(lockFd_); // closing releases the lock
    lockFd_ = -1;
}

void UndoJournal::CloseFolder() {
    if (folderFd_ >= 0)
        ::close(folderFd_);
    folderFd_ = -1;
}

std::optional<std::string> UndoJournal::Begin() {
    heldByAnotherRun_ = active_;
    if (active_) {
        return "another translation is running (its undo journal " + folder_.string() +
               " is in use); try again when it has ended";
    }
    End();
    if (auto problem = OpenFolder(true))
        return problem;
    std::error_code error;
    // The walk's paths are relative to the working folder where the run was given one.
    workingFolder_ = fs::current_path(error).string();
    folderPrefix_ = fs::weakly_canonical(folder_, error).string() + "/";
    givenPrefix_ = fs::absolute(folder_, error).lexically_normal().string() + "/";
    if (::access(folder_.c_str(), W_OK | X_OK) != 0) {
        CloseFolder();
        return "cannot write in the undo folder " + folder_.string();
    }
    // Held until End: a second run would drop the originals this one keeps.
    if (auto problem = Lock()) {
        CloseFolder();
        return problem;
    }
    // The last run's journal goes only when this run changes its first item, so a run that
    // changes nothing (or is refused) leaves the last one to undo.
    started_ = false;
    listBroken_ = false;
    active_ = true;
    kept_ = 0;
    return std::nullopt;
}

std::optional<std::string> UndoJournal::Start() {
    // After a start that failed halfway, from the beginning.
    if (dropping_.joinable())
        dropping_.join();
    for (int* fd : {&listFd_, &keptFd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    writtenList_.reset();
    written_ = Summary{};
    ::unlinkat(folderFd_, kListName, 0);
    // The last run's originals are put aside and removed while this run goes on: freeing
    // their blocks takes about as long as the run itself (a run without the journal frees its
    // replaced originals on a thread of its own too).
    static std::atomic<unsigned> asideCount{0};
    const std::string aside =
        std::string(kDroppedPrefix) + std::to_string(::getpid()) + "." + std::to_string(asideCount.fetch_add(1));
    if (::renameat(folderFd_, kKeptFolder, folderFd_, aside.c_str()) != 0 && errno != ENOENT)
        return "cannot set the last run's originals aside in " + folder_.string() + ": " + platform::ErrnoText(errno);
    if (::mkdirat(folderFd_, kKeptFolder, 0700) != 0)
        return "cannot prepare the undo folder " + folder_.string() + ": " + platform::ErrnoText(errno);
    if (const int dropFolder = ::fcntl(folderFd_, F_DUPFD_CLOEXEC, 0); dropFolder >= 0) {
        try {
            dropping_ = std::thread(RemoveDropped, dropFolder);
        } catch (const std::system_error&) {
            RemoveDropped(dropFolder);
        }
    }
    keptFd_ = ::openat(folderFd_, kKeptFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (keptFd_ < 0 || ::fstat(keptFd_, &st) != 0)
        return "cannot open " + (folder_ / kKeptFolder).string() + ": " + platform::ErrnoText(errno);
    keptDevice_ = st.st_dev;
    listFd_ = ::openat(folderFd_, kListName, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (listFd_ < 0 || !Append(std::string(kHeader) + '\n'))
        return "cannot write the undo list in " + folder_.string();
    // The list and the kept folder are on the disk before the first change is.
    if (::fdatasync(listFd_) != 0 || ::fsync(folderFd_) != 0)
        return "cannot write the undo list to the disk in " + folder_.string() + ": " + platform::ErrnoText(errno);
    started_ = true;
    return std::nullopt;
}

void UndoJournal::DropPending() {
    if (!pending_)
        return;
    // Listed, and then not made: struck off the list. A replacement that failed removed what
    // it had put in the journal itself.
    Append(std::string(kNotMade) + '\n');
    if (pendingKeptByUs_)
        ::unlinkat(keptFd_, pending_->kept.c_str(), 0);
    pending_.reset();
}

std::optional<std::string> UndoJournal::KeepOriginal(Record& record, ChangeSite& site) {
    const struct stat& original = *site.original;
    record.before = IdentityOf(original);
    record.owner = original.st_uid;
    record.group = original.st_gid;
    record.mode = original.st_mode & 07777;
    record.kept = std::to_string(kept_++);
    // What the journal writes itself is on the disk, name included, before the change
    // that overwrites the only other copy.
    const auto keepWritten = [&](int fd) { return ::fdatasync(fd) == 0 && ::fsync(keptFd_) == 0; };
    if (site.replacementFd >= 0) {
        struct stat replacement {};
        if (::fstat(site.replacementFd, &replacement) != 0)
            return std::string("cannot keep the original for undo: ") + platform::ErrnoText(errno);
        record.kind = 'F';
        record.after = IdentityOf(replacement);
        pendingBytes_ = static_cast<std::uintmax_t>(original.st_blocks) * 512;
        if (original.st_dev == keptDevice_) {
            // The replacement leaves the original in the journal as it takes its place.
            site.keep = KeptContentPlace{keptFd_, record.kept};
            return std::nullopt;
        }
        std::string copyError;
        platform::UniqueFd copy(::openat(keptFd_, record.kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!copy.Valid() || !CopyFd(site.fd, copy.Get(), copyError) || !keepWritten(copy.Get())) {
            if (copyError.empty())
                copyError = platform::ErrnoText(errno);
            ::unlinkat(keptFd_, record.kept.c_str(), 0);
            return "cannot keep the original for undo: " + copyError;
        }
        pendingKeptByUs_ = true;
        return std::nullopt;
    }
    // A tag written in place: its old bytes, and the time the write leaves once it is done.
    if (static_cast<std::size_t>(original.st_size) < kId3v1TagSize)
        return std::string("cannot keep the tag for undo: the file is too short");
    record.kind = 'T';
    record.after = record.before;
    record.modifiedKnown = false;
    record.offset = original.st_size - static_cast<off_t>(kId3v1TagSize);
    std::string tail(kId3v1TagSize, '\0');
    if (::pread(site.fd, tail.data(), tail.size(), record.offset) != static_cast<ssize_t>(tail.size()))
        return std::string("cannot keep the tag for undo: ") + platform::ErrnoText(errno);
    platform::UniqueFd kept(::openat(keptFd_, record.kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    pendingKeptByUs_ = true;
    if (!kept.Valid() || !platform::WriteAll(kept.Get(), tail) || !keepWritten(kept.Get())) {
        const int error = errno;
        ::unlinkat(keptFd_, record.kept.c_str(), 0);
        return "cannot keep the tag for undo: " + platform::ErrnoText(error);
    }
    pendingBytes_ = 4096;
    return std::nullopt;
}

std::optional<std::string> UndoJournal::BeforeChange(const FileChange& change, ChangeSite& site) {
    DropPending();
    if (!active_)
        return std::string("the undo journal is not open");
    if (listBroken_)
        return std::string("cannot write the undo list");
    if (!started_) {
        if (auto problem = Start())
            return "cannot keep the original for undo: " + *problem;
    }
    Record record;
    auto path = ListedPath(change.path, workingFolder_);
    auto newPath = change.newPath.empty() ? std::optional<std::string>("") : ListedPath(change.newPath, workingFolder_);
    if (!path || !newPath)
        return std::string("cannot note the item for undo: its path cannot be resolved");
    record.path = std::move(*path);
    record.newPath = std::move(*newPath);
    // Paths come from the walk, which never follows a link into another folder, so a
    // comparison of the text is enough (and spares resolving every path).
    if (record.path.starts_with(folderPrefix_) || record.path.starts_with(givenPrefix_))
        return std::string("left alone: it belongs to the undo journal");
    const std::string asFolder = record.path + "/";
    if (folderPrefix_.starts_with(asFolder) || givenPrefix_.starts_with(asFolder))
        return std::string("left alone: it holds the undo journal");
    pendingKeptByUs_ = false;
    pendingBytes_ = 0;
    if (change.kind == FileChangeKind::Rename) {
        record.kind = 'R';
        struct stat st {};
        const int found = site.folderFd >= 0
                              ? ::fstatat(site.folderFd, std::string(site.name).c_str(), &st, AT_SYMLINK_NOFOLLOW)
                              : ::lstat(change.path.c_str(), &st);
        if (found != 0)
            return std::string("cannot note the rename for undo: ") + platform::ErrnoText(errno);
        record.after = IdentityOf(st);
    } else if (site.original == nullptr || site.fd < 0) {
        return std::string("cannot keep the original for undo: the file is not open");
    } else if (auto problem = KeepOriginal(record, site)) {
        site.keep.reset();
        return problem;
    }
    // Listed before it is made, and on the disk before it is: whatever happens next, power
    // cut included, the list covers it.
    line_.clear();
    AppendRecordLine(line_, record);
    const bool listed = Append(line_);
    if (!listed || ::fdatasync(listFd_) != 0) {
        const int error = errno;
        if (listed) {
            // Struck off again: the change is not made.
            Append(std::string(kNotMade) + '\n');
        } else {
            // A line written in part would run into the next one: nothing more is listed.
            listBroken_ = true;
        }
        site.keep.reset();
        if (pendingKeptByUs_)
            ::unlinkat(keptFd_, record.kept.c_str(), 0);
        return "cannot write the undo list: " + platform::ErrnoText(error);
    }
    pending_ = std::move(record);
    pendingChangePath_ = change.path;
    return std::nullopt;
}

void UndoJournal::AfterChange(const FileChange& change) {
    if (!pending_ || pendingChangePath_ != change.path)
        return;
    if (!pending_->modifiedKnown) {
        // The time the tag's write left, which Undo expects to find.
        if (const auto after = IdentityAt(change.path); after && after->inode == pending_->after.inode)
            Append(std::string(kModified) + '\t' + std::to_string(after->modifiedNs) + '\n');
    }
    ++written_.changes;
    written_.bytes += pendingBytes_;
    pending_.reset();
}

void UndoJournal::End() {
    if (active_)
        DropPending();
    pending_.reset();
    if (listFd_ >= 0 && active_)
        Append(std::string(kEnded) + '\n');
    if (listFd_ >= 0) {
        struct stat st {};
        if (::fstat(listFd_, &st) == 0) {
            writtenList_ = IdentityOf(st);
            written_.exists = written_.changes > 0;
        }
        ::close(listFd_);
        listFd_ = -1;
    }
    if (keptFd_ >= 0) {
        ::close(keptFd_);
        keptFd_ = -1;
    }
    if (dropping_.joinable())
        dropping_.join();
    if (active_) {
        Unlock();
        CloseFolder();
    }
    active_ = false;
}

} // namespace zelvano::files
