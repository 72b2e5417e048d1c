// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/files/undo_journal.h"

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
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "zelvano-undo 3";
constexpr std::string_view kHeaderStem = "zelvano-undo ";
// Lines after a record: the change listed last was not made; the time its write left. The
// last line of a run that ended in order: its last change is settled either way (an undo
// that stopped partway strikes off what it put back after it).
constexpr std::string_view kNotMade = "X";
constexpr std::string_view kModified = "M";
constexpr std::string_view kEnded = "E";
constexpr const char* kListName = "list";
constexpr const char* kKeptFolder = "kept";
constexpr const char* kLockName = "lock";
constexpr std::string_view kDroppedPrefix = "dropped.";
constexpr std::size_t kRecordFields = 16;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// However deep a tree goes, at most this many of its folders are open at once during an undo.
constexpr std::size_t kMaxOpenFolders = 32;

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Escaped's text back; nothing for text Escaped cannot have written.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\0')
            return std::nullopt;
        if (c != '%') {
            out += c;
            continue;
        }
        const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// The whole field as a number, nothing else in it.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// An absolute path of plain names: no empty, "." or ".." part, no NUL.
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

void AppendIdentity(std::string& out, const UndoJournal::Identity& identity, bool modifiedKnown) {
    out += '\t';
    out += std::to_string(identity.device);
    out += '\t';
    out += std::to_string(identity.inode);
    out += '\t';
    out += std::to_string(identity.size);
    out += '\t';
    out += modifiedKnown ? std::to_string(identity.modifiedNs) : std::string("-");
}

void AppendRecordLine(std::string& out, const UndoJournal::Record& record) {
    out += record.kind;
    out += '\t';
    out += Escaped(record.path);
    out += '\t';
    out += Escaped(record.newPath);
    out += '\t';
    out += record.kept;
    out += '\t';
    out += std::to_string(record.offset);
    AppendIdentity(out, record.after, record.modifiedKnown);
    AppendIdentity(out, record.before, true);
    for (const std::uint32_t number : {record.owner, record.group, record.mode}) {
        out += '\t';
        out += std::to_string(number);
    }
    out += '\n';
}

// `modifiedKnown`: where the time may be "-", not yet known.
bool ParseIdentity(std::span<const std::string_view> fields, UndoJournal::Identity& identity, bool* modifiedKnown) {
    if (!ParseNumber(fields[0], identity.device) || !ParseNumber(fields[1], identity.inode) ||
        !ParseNumber(fields[2], identity.size) || identity.size < 0) {
        return false;
    }
    if (modifiedKnown != nullptr && fields[3] == "-") {
        *modifiedKnown = false;
        return true;
    }
    return ParseNumber(fields[3], identity.modifiedNs);
}

bool KeptName(std::string_view name) {
    return !name.empty() && name.size() <= 20 && name.find_first_not_of("0123456789") == std::string_view::npos;
}

// One record line, every field checked against what the journal writes for its kind.
// `keptNames`: the kept originals named so far, each named once.
std::optional<UndoJournal::Record> ParseRecord(std::string_view line, std::unordered_set<std::string>& keptNames) {
    const auto fields = SplitTabs(line);
    if (fields.size() != kRecordFields || fields[0].size() != 1)
        return std::nullopt;
    UndoJournal::Record record;
    record.kind = fields[0][0];
    if (record.kind != 'R' && record.kind != 'F' && record.kind != 'T')
        return std::nullopt;
    auto path = Unescaped(fields[1]);
    auto newPath = Unescaped(fields[2]);
    if (!path || !newPath || !PlainPath(*path))
        return std::nullopt;
    record.path = std::move(*path);
    record.newPath = std::move(*newPath);
    record.kept = std::string(fields[3]);
    const std::span all(fields);
    if (!ParseNumber(fields[4], record.offset) ||
        !ParseIdentity(all.subspan(5, 4), record.after, record.kind == 'T' ? &record.modifiedKnown : nullptr) ||
        !ParseIdentity(all.subspan(9, 4), record.before, nullptr) || !ParseNumber(fields[13], record.owner) ||
        !ParseNumber(fields[14], record.group) || !ParseNumber(fields[15], record.mode)) {
        return std::nullopt;
    }
    if (record.kind == 'R') {
        // A rename gives an item another name in the same folder, and nothing else.
        if (!PlainPath(record.newPath) || FolderOf(record.newPath) != FolderOf(record.path) ||
            record.newPath == record.path || !record.kept.empty() || record.offset != 0) {
            return std::nullopt;
        }
        return record;
    }
    if (!record.newPath.empty() || !KeptName(record.kept) || !keptNames.insert(record.kept).second ||
        (record.mode & ~07777u) != 0) {
        return std::nullopt;
    }
    if (record.kind == 'F')
        return record.offset == 0 ? std::optional(std::move(record)) : std::nullopt;
    // A tag in place: the last 128 bytes of a file whose length the write kept.
    const auto tag = static_cast<std::int64_t>(kId3v1TagSize);
    if (record.after.size < tag || record.offset != record.after.size - tag || record.before.size != record.after.size)
        return std::nullopt;
    return record;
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

// `path` as the list keeps it: absolute, of plain names. The walk adds plain names to the
// path it was given, so only that given part can be relative or hold "." or "..": it is
// resolved as the system resolves it (it is short enough to be), the rest kept.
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

// Why the open item `fd` cannot be trusted as part of a journal: it is not the user's, or
// others may write it (and so could have planted what it says or holds).
std::optional<std::string> Untrusted(int fd, const std::string& path, bool folder) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return path + ": " + platform::ErrnoText(errno);
    if ((folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) || st.st_uid != ::geteuid() ||
        (st.st_mode & 022) != 0) {
        return path + ": not the user's own " + (folder ? "folder" : "file") +
               ", or others may write in it: the undo journal is not trusted";
    }
    return std::nullopt;
}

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

// The kept tag of a 'T' record: exactly the tag's bytes.
std::optional<std::string> ReadKeptTag(int keptFolder, const std::string& name) {
    platform::UniqueFd kept(::openat(keptFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    std::string bytes(kId3v1TagSize, '\0');
    if (!kept.Valid() || ::pread(kept.Get(), bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return std::nullopt;
    return bytes;
}

// Removes the files in the folder `name` of `parent`, and then the folder. They are files
// only. Freeing a file's blocks mostly waits for the disk, so two removers share the files
// and keep it busy.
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

// Removes the folders of kept originals put aside by this or an earlier run (one that ended
// before it could). Takes `folder`, a descriptor of the journal's folder, and closes it.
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
            platform::UniqueFd sub(::openat(stack_.back().fd.Get(), chain_[i]->name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

// Why the kept original of a 'F' or 'T' record cannot be put back; nothing when it can.
std::optional<std::string> KeptProblem(int keptFolder, const UndoJournal::Record& record,
                                       const std::string& keptPath) {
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
    const std::int64_t expected =
        record.kind == 'T' ? static_cast<std::int64_t>(kId3v1TagSize) : record.before.size;
    if (st.st_size != expected)
        return ": its original " + keptPath + "/" + record.kept + " was changed in the undo journal";
    return std::nullopt;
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
    platform::UniqueFd copy(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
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

// Opens the journal's folder into `fd` (-1 and no reason when there is none and `create`
// is not set). It must be the user's, and open to no one else's writing.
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

} // namespace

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

bool UndoJournal::Append(const std::string& line) {
    return platform::WriteAll(listFd_, line);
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
    const auto keepWritten = [&](int fd) {
        return ::fdatasync(fd) == 0 && ::fsync(keptFd_) == 0;
    };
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
    if (!kept.Valid() || !platform::WriteAll(kept.Get(), tail) ||
        !keepWritten(kept.Get())) {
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

std::optional<std::string> UndoJournal::ReadRecords(int folder, std::vector<Record>& records, bool* ended) const {
    records.clear();
    if (ended != nullptr)
        *ended = false;
    const std::string listPath = (folder_ / kListName).string();
    platform::UniqueFd list(::openat(folder, kListName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!list.Valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        return listPath + ": " + platform::ErrnoText(errno);
    }
    if (auto problem = Untrusted(list.Get(), listPath, false))
        return problem;
    std::string text;
    if (!platform::ReadAll(list.Get(), text))
        return listPath + ": " + platform::ErrnoText(errno);
    // A last line without its line break was being written when the run died: the change it
    // lists was not made yet.
    const auto complete = text.rfind('\n');
    text.resize(complete == std::string::npos ? 0 : complete + 1);
    if (text.empty())
        return std::nullopt;
    std::unordered_set<std::string> keptNames;
    bool endSeen = false;
    std::size_t lineNumber = 0;
    const auto damaged = [&] {
        return listPath + ": damaged at line " + std::to_string(lineNumber) + ": the undo list is not trusted";
    };
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (++lineNumber == 1) {
            if (line == kHeader)
                continue;
            if (line.starts_with(kHeaderStem))
                return listPath + ": written by another version of Zelvano; undo it with that version";
            return damaged();
        }
        if (line == kNotMade) {
            if (records.empty())
                return damaged();
            records.pop_back();
            continue;
        }
        if (line == kEnded) {
            if (endSeen)
                return damaged();
            endSeen = true;
            continue;
        }
        // Only strike-offs of an undo that stopped partway follow the end.
        if (endSeen)
            return damaged();
        if (line.starts_with(std::string(kModified) + '\t')) {
            if (records.empty() || records.back().kind != 'T' || records.back().modifiedKnown ||
                !ParseNumber(line.substr(kModified.size() + 1), records.back().after.modifiedNs)) {
                return damaged();
            }
            records.back().modifiedKnown = true;
            continue;
        }
        auto record = ParseRecord(line, keptNames);
        if (!record)
            return damaged();
        records.push_back(std::move(*record));
    }
    if (ended != nullptr)
        *ended = endSeen;
    return std::nullopt;
}

bool UndoJournal::StrikeOff(std::size_t count) const {
    if (count == 0)
        return true;
    platform::UniqueFd list(::openat(folderFd_, kListName, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    std::string lines;
    for (std::size_t i = 0; i < count; ++i)
        lines.append(kNotMade).push_back('\n');
    return list.Valid() && platform::WriteAll(list.Get(), lines);
}

bool UndoJournal::WriteRecords(const std::vector<Record>& records) const {
    std::string out;
    out.append(kHeader).push_back('\n');
    for (const Record& record : records)
        AppendRecordLine(out, record);
    out.append(kEnded).push_back('\n');
    return platform::ReplaceFile(folder_ / kListName, out);
}

UndoJournal::Summary UndoJournal::Describe() const {
    if (writtenList_) {
        // Nothing replaced the list this object wrote: what it wrote is what is there.
        const auto list = IdentityAt((folder_ / kListName).string());
        if (list && list->device == writtenList_->device && list->inode == writtenList_->inode &&
            list->size == writtenList_->size && list->modifiedNs == writtenList_->modifiedNs) {
            return written_;
        }
    }
    Summary summary;
    int folder = folderFd_;
    if (folder < 0 && OpenJournalFolder(folder_, false, folder))
        return summary;
    platform::UniqueFd opened(folder != folderFd_ ? folder : -1);
    std::vector<Record> records;
    if (folder >= 0 && !ReadRecords(folder, records)) {
        summary.exists = !records.empty();
        summary.changes = records.size();
        platform::UniqueFd kept(::openat(folder, kKeptFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        DIR* list = kept.Valid() ? ::fdopendir(::dup(kept.Get())) : nullptr;
        while (list != nullptr) {
            const dirent* entry = ::readdir(list);
            if (entry == nullptr)
                break;
            struct stat st {};
            if (::fstatat(kept.Get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                summary.bytes += static_cast<std::uintmax_t>(st.st_blocks) * 512;
        }
        if (list != nullptr)
            ::closedir(list);
    }
    return summary;
}

UndoJournal::UndoOutcome UndoJournal::Undo() {
    UndoOutcome outcome;
    if (active_) {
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
            lastNotMade = !(at(std::string(NameOf(last.newPath))) && SameItem(st, last.after)) &&
                          at(node->name) && SameItem(st, last.after);
        } else if (last.kind == 'F') {
            lastNotMade = at(node->name) && SameItem(st, last.before);
        } else if (const auto tag = ReadKeptTag(kept.Get(), last.kept); tag && folder >= 0) {
            platform::UniqueFd file(::openat(folder, node->name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            std::string now(tag->size(), '\0');
            lastNotMade = file.Valid() &&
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
            const bool freedFirst = holder != node->parent->children.end() &&
                                    holder->second->lastRename != kNone && holder->second->lastRename > i;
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
