// SPDX-License-Identifier: GPL-3.0-or-later
// Undo: every item the list names is found and checked first, then put back newest change
// first.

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
namespace {

timespec TimeOf(std::int64_t ns) {
    timespec time{};
    time.tv_sec = static_cast<time_t>(ns / 1000000000);
    time.tv_nsec = static_cast<long>(ns % 1000000000);
    if (time.tv_nsec < 0) {
        time.tv_nsec += 1000000000;
        --time.tv_sec;
    }
    return time;
}

// The items of an undo, by the names the list gives them: each node is a file or folder,
// named as it is at the point of the list being worked on. Renames move nodes, so every
// record's item is found, however many renames followed it, without going through them.
struct Node {
    Node* parent = nullptr;
    std::string name;
    std::unordered_map<std::string, Node*> children;
    std::size_t lastRename = kNone; // the record that gave it its present name
};

class Names {
public:
    Names() : root_(&nodes_.emplace_back()) {}

    // The node of `path` (absolute, plain names), made on the way where needed.
    Node* Find(std::string_view path) {
        Node* node = root_;
        std::size_t start = 1;
        while (start <= path.size()) {
            auto slash = path.find('/', start);
            if (slash == std::string_view::npos)
                slash = path.size();
            std::string name(path.substr(start, slash - start));
            const auto found = node->children.find(name);
            if (found != node->children.end()) {
                node = found->second;
            } else {
                Node& child = nodes_.emplace_back();
                child.parent = node;
                child.name = std::move(name);
                node->children.emplace(child.name, &child);
                node = &child;
            }
            start = slash + 1;
        }
        return node;
    }

    // Gives `node` the name `name` in its folder; false when another node has it there.
    static bool Rename(Node* node, const std::string& name) {
        auto& siblings = node->parent->children;
        if (siblings.contains(name))
            return false;
        siblings.erase(node->name);
        node->name = name;
        siblings.emplace(node->name, node);
        return true;
    }

    static std::string PathOf(const Node* node) {
        std::vector<const Node*> chain;
        for (; node->parent != nullptr; node = node->parent)
            chain.push_back(node);
        std::string path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            path.append("/").append((*it)->name);
        return path.empty() ? "/" : path;
    }

private:
    std::deque<Node> nodes_;
    Node* root_;
};

// The open folders along the path of the item reached last, so that items are reached one
// folder at a time (paths of any length) and the next item in the same folders costs no
// walk from the root. Only the deepest kMaxOpenFolders stay open; one further up is opened
// again through ".." and checked to be the folder it was.
class FolderCursor {
public:
    // The open folder that holds `node`, or -1 with errno set.
    int FolderOf(const Node* node) {
        chain_.clear();
        for (const Node* up = node->parent; up != nullptr; up = up->parent)
            chain_.push_back(up);
        std::reverse(chain_.begin(), chain_.end());
        std::size_t common = 0;
        while (common < stack_.size() && common < chain_.size() && stack_[common].node == chain_[common])
            ++common;
        while (stack_.size() > common) {
            if (!Pop()) {
                stack_.clear(); // from the root again
                break;
            }
        }
        if (stack_.empty()) {
            platform::UniqueFd root(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!root.Valid() || !Push(chain_[0], std::move(root)))
                return -1;
        }
        for (std::size_t i = stack_.size(); i < chain_.size(); ++i) {
            platform::UniqueFd sub(
                ::openat(stack_.back().fd.Get(), chain_[i]->name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!sub.Valid() || !Push(chain_[i], std::move(sub)))
                return -1;
        }
        return stack_.back().fd.Get();
    }

private:
    struct Entry {
        const Node* node;
        platform::UniqueFd fd;
        dev_t device;
        ino_t inode;
    };

    bool Push(const Node* node, platform::UniqueFd fd) {
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0)
            return false;
        stack_.push_back(Entry{node, std::move(fd), st.st_dev, st.st_ino});
        if (stack_.size() > kMaxOpenFolders)
            stack_[stack_.size() - 1 - kMaxOpenFolders].fd.Close();
        return true;
    }

    // Leaves the deepest folder; the one above it is opened again where it had been closed.
    bool Pop() {
        Entry left = std::move(stack_.back());
        stack_.pop_back();
        if (stack_.empty() || stack_.back().fd.Valid())
            return true;
        Entry& parent = stack_.back();
        platform::UniqueFd up(::openat(left.fd.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (!up.Valid() || ::fstat(up.Get(), &st) != 0 || st.st_dev != parent.device || st.st_ino != parent.inode) {
            errno = ESTALE;
            return false;
        }
        parent.fd = std::move(up);
        return true;
    }

    std::vector<Entry> stack_;
    std::vector<const Node*> chain_;
};

// Gives a file put back the owner, group, permissions and modification time it had before
// the run, as far as the user may (only the owner or root may; a file left with another
// owner keeps what it has). The owner first: changing it clears set-id bits.
void RestoreAttributes(int fd, const UndoJournal::Record& record) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return;
    if (st.st_uid != record.owner || st.st_gid != record.group)
        ::fchown(fd, record.owner, record.group);
    if ((st.st_mode & 07777) != record.mode)
        ::fchmod(fd, static_cast<mode_t>(record.mode));
    const timespec times[2] = {{0, UTIME_OMIT}, TimeOf(record.before.modifiedNs)};
    ::futimens(fd, times);
}

// Writes the old tag back in place, with the file's time.
std::string RestoreTag(int folder, const std::string& name, int keptFolder, const UndoJournal::Record& record) {
    const auto bytes = ReadKeptTag(keptFolder, record.kept);
    platform::UniqueFd file(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!bytes || !file.Valid() || ::fstat(file.Get(), &st) != 0 || !SameItem(st, record.after) ||
        ::pwrite(file.Get(), bytes->data(), bytes->size(), record.offset) != static_cast<ssize_t>(bytes->size())) {
        return ": cannot write the old tag back: " + platform::ErrnoText(errno);
    }
    RestoreAttributes(file.Get(), record);
    return {};
}

// Puts the kept original in the file's place: the very file where the journal is on the
// same file system, else a copy that takes the place in one rename, as the run's own
// replacement did.
std::string RestoreFile(int folder, const std::string& name, int keptFolder, const UndoJournal::Record& record) {
    platform::UniqueFd kept(::openat(keptFolder, record.kept.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat keptStat {};
    struct stat now {};
    if (!kept.Valid() || ::fstat(kept.Get(), &keptStat) != 0 ||
        ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        return ": cannot put the original back: " + platform::ErrnoText(errno);
    }
    if (keptStat.st_dev == now.st_dev) {
        RestoreAttributes(kept.Get(), record);
        if (::renameat(keptFolder, record.kept.c_str(), folder, name.c_str()) != 0)
            return ": cannot put the original back: " + platform::ErrnoText(errno);
        return {};
    }
    const std::string temporary = TemporaryName();
    platform::UniqueFd copy(
        ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.Valid())
        return ": cannot put the original back: " + platform::ErrnoText(errno);
    std::string error;
    bool copied = CopyFd(kept.Get(), copy.Get(), error);
    if (copied) {
        RestoreAttributes(copy.Get(), record);
        copied = ::fdatasync(copy.Get()) == 0 && ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
        if (!copied)
            error = platform::ErrnoText(errno);
    }
    if (!copied) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return ": cannot put the original back: " + error;
    }
    ::fsync(folder);
    return {};
}

} // namespace

bool CopyFd(int from, int to, std::string& error) {
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    while (true) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0) {
            error = platform::ErrnoText(errno);
            return false;
        }
        if (n == 0)
            return true;
        if (!WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)), "cannot write", error))
            return false;
        at += n;
    }
}

} // namespace journal

using namespace journal;

UndoJournal::UndoOutcome UndoJournal::Undo() {
    UndoOutcome outcome;
    heldByAnotherRun_ = active_;
    if (active_) {
        outcome.journalInUse = true;
        outcome.problems.push_back("a translation is running (its undo journal " + folder_.string() +
                                   " is in use); try again when it has ended");
        return outcome;
    }
    writtenList_.reset();
    struct Release {
        UndoJournal& journal;
        ~Release() {
            journal.Unlock();
            journal.CloseFolder();
        }
    } release{*this};
    if (auto problem = OpenFolder(false)) {
        outcome.problems.push_back(*problem);
        return outcome;
    }
    if (folderFd_ < 0)
        return outcome;
    if (auto problem = Lock()) {
        outcome.journalInUse = heldByAnotherRun_;
        outcome.problems.push_back(*problem);
        return outcome;
    }
    bool ended = false;
    std::vector<Record> records;
    if (auto problem = ReadRecords(folderFd_, records, &ended)) {
        outcome.problems.push_back(*problem);
        return outcome;
    }
    if (records.empty())
        return outcome;
    const std::string keptPath = (folder_ / kKeptFolder).string();
    platform::UniqueFd kept;
    if (std::any_of(records.begin(), records.end(), [](const Record& r) { return r.kind != 'R'; })) {
        kept = platform::UniqueFd(::openat(folderFd_, kKeptFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!kept.Valid()) {
            outcome.problems.push_back(keptPath + ": " + platform::ErrnoText(errno));
            return outcome;
        }
        if (auto problem = Untrusted(kept.Get(), keptPath, true)) {
            outcome.problems.push_back(*problem);
            return outcome;
        }
    }

    // Every record's item as the list names it after all the changes.
    Names names;
    FolderCursor cursor;
    std::vector<Node*> nodes(records.size());
    const auto follow = [&](std::size_t i) {
        nodes[i] = names.Find(records[i].path);
        if (records[i].kind != 'R')
            return true;
        nodes[i]->lastRename = i;
        return Names::Rename(nodes[i], std::string(NameOf(records[i].newPath)));
    };
    const auto inconsistent = [&] {
        outcome.problems.push_back((folder_ / kListName).string() +
                                   ": damaged: its changes do not follow one another; the undo list is not trusted");
        return outcome;
    };
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        if (!follow(i))
            return inconsistent();
    }
    // A run that died between listing its last change and making it: nothing to put back
    // for that one. The item is where and what it was before.
    bool lastNotMade = false;
    if (!ended) {
        const Record& last = records.back();
        Node* node = names.Find(last.path);
        const int folder = cursor.FolderOf(node);
        struct stat st {};
        const auto at = [&](const std::string& name) {
            return folder >= 0 && ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        };
        if (last.kind == 'R') {
            lastNotMade = !(at(std::string(NameOf(last.newPath))) && SameItem(st, last.after)) && at(node->name) &&
                          SameItem(st, last.after);
        } else if (last.kind == 'F') {
            lastNotMade = at(node->name) && SameItem(st, last.before);
        } else if (const auto tag = ReadKeptTag(kept.Get(), last.kept); tag && folder >= 0) {
            platform::UniqueFd file(::openat(folder, node->name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            std::string now(tag->size(), '\0');
            lastNotMade =
                file.Valid() &&
                ::pread(file.Get(), now.data(), now.size(), last.offset) == static_cast<ssize_t>(now.size()) &&
                now == *tag;
        }
    }
    if (lastNotMade) {
        records.pop_back();
        nodes.pop_back();
    } else if (!follow(records.size() - 1)) {
        return inconsistent();
    }
    if (records.empty())
        return outcome;

    // Every item must be as the run left it before anything is put back. An item met by
    // several changes (rewritten, then renamed) is named once.
    std::unordered_set<std::string> named;
    std::vector<bool> isFolder(records.size()); // what each renamed item is, seen by the check
    const auto problemAt = [&](std::string path, const std::string& what) {
        if (named.insert(path).second)
            outcome.problems.push_back(std::move(path) + what);
    };
    for (std::size_t i = records.size(); i-- > 0;) {
        const Record& record = records[i];
        Node* node = nodes[i];
        const int folder = cursor.FolderOf(node);
        struct stat st {};
        const bool found = folder >= 0 && ::fstatat(folder, node->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (record.kind == 'R') {
            if (!found || !SameItem(st, record.after)) {
                problemAt(Names::PathOf(node), ": moved or removed since the translation");
                continue;
            }
            isFolder[i] = S_ISDIR(st.st_mode);
            // The old name must be free by the time this rename is undone: free now, or held
            // by an item a later rename of the run put there, which goes back first.
            const std::string oldName(NameOf(record.path));
            const auto holder = node->parent->children.find(oldName);
            const bool freedFirst = holder != node->parent->children.end() && holder->second->lastRename != kNone &&
                                    holder->second->lastRename > i;
            struct stat other {};
            if (!freedFirst && ::fstatat(folder, oldName.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0)
                problemAt(Names::PathOf(node->parent) + "/" + oldName, ": another item has this name now");
        } else if (!found || !SameItem(st, record.after) || st.st_size != record.after.size ||
                   (record.modifiedKnown && IdentityOf(st).modifiedNs != record.after.modifiedNs)) {
            problemAt(Names::PathOf(node), ": changed since the translation");
        } else if (auto problem = KeptProblem(kept.Get(), record, keptPath)) {
            problemAt(Names::PathOf(node), *problem);
        }
    }
    if (!outcome.problems.empty())
        return outcome;

    for (std::size_t i = records.size(); i-- > 0;) {
        const Record& record = records[i];
        Node* node = nodes[i];
        std::string problem;
        const int folder = cursor.FolderOf(node);
        if (folder < 0) {
            problem = ": cannot open its folder: " + platform::ErrnoText(errno);
        } else if (record.kind == 'R') {
            const std::string oldName(NameOf(record.path));
            if (const int error = RenameNoReplace(folder, node->name, oldName, isFolder[i]); error != 0) {
                problem = ": cannot rename back: " + platform::ErrnoText(error);
            } else {
                auto& siblings = node->parent->children;
                siblings.erase(node->name);
                node->name = oldName;
                siblings[node->name] = node;
            }
        } else if (record.kind == 'T') {
            problem = RestoreTag(folder, node->name, kept.Get(), record);
        } else {
            problem = RestoreFile(folder, node->name, kept.Get(), record);
        }
        if (!problem.empty()) {
            outcome.problems.push_back(Names::PathOf(node) + problem);
            // The changes put back are struck off the list: by an append, which on a full
            // disk still fits in the list's last block, else by writing the list anew.
            const std::size_t struckOff = records.size() - (i + 1) + (lastNotMade ? 1 : 0);
            records.resize(i + 1);
            if (!StrikeOff(struckOff) && !WriteRecords(records)) {
                outcome.problems.push_back((folder_ / kListName).string() +
                                           ": cannot strike the changes put back off the list");
            }
            return outcome;
        }
        ++outcome.restored;
    }
    ::unlinkat(folderFd_, kListName, 0);
    RemoveFolderOfFiles(folderFd_, kKeptFolder);
    outcome.undone = true;
    return outcome;
}

} // namespace zelvano::files
