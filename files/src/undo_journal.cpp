#include "zelvano/files/undo_journal.h"

#include "safe_replace.h"
#include "unique_fd.h"
#include "zelvano/files/id3v1_tag.h"
#include "zelvano/platform/file_replace.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::files {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "zelvano-undo 2";
// Lines after a record: the change listed last was not made; the time its write left. The
// last line of a run that ended in order: its last change is settled either way.
constexpr std::string_view kNotMade = "X";
constexpr std::string_view kModified = "M";
constexpr std::string_view kEnded = "E";
constexpr const char* kListName = "list";
constexpr const char* kKeptFolder = "kept";
constexpr std::string_view kDroppedPrefix = "dropped.";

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

std::string Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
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
    out += '\n';
}

UndoJournal::Identity IdentityFrom(std::span<const std::string_view> fields) {
    const auto number = [](std::string_view text) { return std::string(text); };
    UndoJournal::Identity identity;
    identity.device = std::strtoull(number(fields[0]).c_str(), nullptr, 10);
    identity.inode = std::strtoull(number(fields[1]).c_str(), nullptr, 10);
    identity.size = std::strtoll(number(fields[2]).c_str(), nullptr, 10);
    identity.modifiedNs = std::strtoll(number(fields[3]).c_str(), nullptr, 10);
    return identity;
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

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool SameItem(const std::optional<UndoJournal::Identity>& found, const UndoJournal::Identity& expected) {
    return found && found->device == expected.device && found->inode == expected.inode;
}

std::optional<std::string> ReadWhole(const std::string& path);

// Whether the listed change is evidently not made: the item is where and what it was before.
bool NotMade(const UndoJournal::Record& record, const fs::path& keptFolder) {
    switch (record.kind) {
    case 'R':
        return !SameItem(IdentityAt(record.newPath), record.after) && SameItem(IdentityAt(record.path), record.after);
    case 'F':
        return SameItem(IdentityAt(record.path), record.before);
    case 'T': {
        const auto kept = ReadWhole((keptFolder / record.kept).string());
        UniqueFd file(::open(record.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!kept || !file.Valid())
            return false;
        std::string now(kept->size(), '\0');
        return ::pread(file.Get(), now.data(), now.size(), record.offset) == static_cast<ssize_t>(now.size()) &&
               now == *kept;
    }
    default:
        return false;
    }
}

// The path an item recorded at `path` has after the renames that followed.
std::string PathAfter(std::string path, const std::vector<UndoJournal::Record>& records, std::size_t from) {
    for (std::size_t j = from; j < records.size(); ++j) {
        const auto& rename = records[j];
        if (rename.kind != 'R')
            continue;
        if (path == rename.path) {
            path = rename.newPath;
        } else if (path.size() > rename.path.size() && path.compare(0, rename.path.size(), rename.path) == 0 &&
                   path[rename.path.size()] == '/') {
            path = rename.newPath + path.substr(rename.path.size());
        }
    }
    return path;
}

bool CopyFd(int from, int toFolder, const std::string& to, std::string& error) {
    UniqueFd out(::openat(toFolder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.Valid()) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    while (true) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out.Get(), buffer.data() + written, static_cast<std::size_t>(n - written));
            if (w < 0) {
                error = std::strerror(errno);
                return false;
            }
            written += w;
        }
        at += n;
    }
}

std::optional<std::string> ReadWhole(const std::string& path) {
    UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.Valid())
        return std::nullopt;
    std::string bytes;
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// Removes the folders of kept originals put aside by this or an earlier run (one that ended
// before it could). They hold files only. Freeing a file's blocks mostly waits for the disk,
// so two removers share the files and keep it busy.
void RemoveDropped(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with(kDroppedPrefix))
            continue;
        if (UniqueFd dir(::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); dir.Valid()) {
            std::vector<std::string> names;
            if (DIR* list = ::fdopendir(::dup(dir.Get()))) {
                while (const dirent* entry = ::readdir(list)) {
                    const std::string_view name = entry->d_name;
                    if (name != "." && name != "..")
                        names.emplace_back(name);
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
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

} // namespace

fs::path UndoJournal::DefaultFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    fs::path base;
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr ? home : "/") / ".local" / "state";
    }
    return base / "zelvano" / "undo";
}

UndoJournal::UndoJournal(fs::path folder) : folder_(std::move(folder)) {}

UndoJournal::~UndoJournal() {
    End();
}

std::optional<std::string> UndoJournal::Begin() {
    End();
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error || ::chmod(folder_.c_str(), 0700) != 0)
        return "cannot create the undo folder " + folder_.string();
    folderPrefix_ = fs::weakly_canonical(folder_, error).string() + "/";
    givenPrefix_ = fs::absolute(folder_, error).lexically_normal().string() + "/";
    if (::access(folder_.c_str(), W_OK | X_OK) != 0)
        return "cannot write in the undo folder " + folder_.string();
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
    std::error_code error;
    fs::remove(folder_ / kListName, error);
    const fs::path keptFolder = folder_ / kKeptFolder;
    // The last run's originals are put aside and removed while this run goes on: freeing
    // their blocks takes about as long as the run itself (a run without the journal frees its
    // replaced originals on a thread of its own too).
    static std::atomic<unsigned> asideCount{0};
    const std::string aside =
        std::string(kDroppedPrefix) + std::to_string(::getpid()) + "." + std::to_string(asideCount.fetch_add(1));
    if (::rename(keptFolder.c_str(), (folder_ / aside).c_str()) != 0 && errno != ENOENT)
        fs::remove_all(keptFolder, error);
    error.clear();
    fs::create_directory(keptFolder, error);
    if (error)
        return "cannot prepare the undo folder " + folder_.string() + ": " + error.message();
    try {
        dropping_ = std::thread([folder = folder_] { RemoveDropped(folder); });
    } catch (const std::system_error&) {
        RemoveDropped(folder_);
    }
    keptFd_ = ::open(keptFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (keptFd_ < 0 || ::fstat(keptFd_, &st) != 0)
        return "cannot open " + keptFolder.string() + ": " + std::strerror(errno);
    keptDevice_ = st.st_dev;
    listFd_ = ::open((folder_ / kListName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (listFd_ < 0 || !Append(std::string(kHeader) + '\n'))
        return "cannot write the undo list in " + folder_.string();
    started_ = true;
    return std::nullopt;
}

bool UndoJournal::Append(const std::string& line) {
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t n = ::write(listFd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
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
    record.kept = std::to_string(kept_++);
    if (site.replacementFd >= 0) {
        struct stat replacement {};
        if (::fstat(site.replacementFd, &replacement) != 0)
            return std::string("cannot keep the original for undo: ") + std::strerror(errno);
        record.kind = 'F';
        record.after = IdentityOf(replacement);
        pendingBytes_ = static_cast<std::uintmax_t>(original.st_blocks) * 512;
        if (original.st_dev == keptDevice_) {
            // The replacement leaves the original in the journal as it takes its place.
            site.keep = KeptContentPlace{keptFd_, record.kept};
            return std::nullopt;
        }
        std::string copyError;
        if (!CopyFd(site.fd, keptFd_, record.kept, copyError)) {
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
        return std::string("cannot keep the tag for undo: ") + std::strerror(errno);
    UniqueFd kept(::openat(keptFd_, record.kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    pendingKeptByUs_ = true;
    if (!kept.Valid() || ::write(kept.Get(), tail.data(), tail.size()) != static_cast<ssize_t>(tail.size())) {
        ::unlinkat(keptFd_, record.kept.c_str(), 0);
        return std::string("cannot keep the tag for undo: ") + std::strerror(errno);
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
    // Paths come from the walk, which never follows a link into another folder, so a
    // comparison of the text is enough (and spares resolving every path).
    if (change.path.starts_with(folderPrefix_) || change.path.starts_with(givenPrefix_))
        return std::string("left alone: it belongs to the undo journal");
    const std::string asFolder = change.path + "/";
    if (folderPrefix_.starts_with(asFolder) || givenPrefix_.starts_with(asFolder))
        return std::string("left alone: it holds the undo journal");
    Record record;
    record.path = change.path;
    record.newPath = change.newPath;
    pendingKeptByUs_ = false;
    pendingBytes_ = 0;
    if (change.kind == FileChangeKind::Rename) {
        record.kind = 'R';
        struct stat st {};
        const int found = site.folderFd >= 0
                              ? ::fstatat(site.folderFd, std::string(site.name).c_str(), &st, AT_SYMLINK_NOFOLLOW)
                              : ::lstat(change.path.c_str(), &st);
        if (found != 0)
            return std::string("cannot note the rename for undo: ") + std::strerror(errno);
        record.after = IdentityOf(st);
    } else if (site.original == nullptr || site.fd < 0) {
        return std::string("cannot keep the original for undo: the file is not open");
    } else if (auto problem = KeepOriginal(record, site)) {
        site.keep.reset();
        return problem;
    }
    // Listed before it is made: whatever happens next, the list covers it.
    line_.clear();
    AppendRecordLine(line_, record);
    if (!Append(line_)) {
        // A line written in part would run into the next one: nothing more is listed.
        listBroken_ = true;
        const int error = errno;
        site.keep.reset();
        if (pendingKeptByUs_)
            ::unlinkat(keptFd_, record.kept.c_str(), 0);
        return std::string("cannot write the undo list: ") + std::strerror(error);
    }
    pending_ = std::move(record);
    return std::nullopt;
}

void UndoJournal::AfterChange(const FileChange& change) {
    if (!pending_ || pending_->path != change.path)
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
    active_ = false;
}

std::vector<UndoJournal::Record> UndoJournal::ReadRecords(bool* ended) const {
    std::vector<Record> records;
    if (ended != nullptr)
        *ended = false;
    std::ifstream in(folder_ / kListName, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return records;
    while (std::getline(in, line)) {
        const auto fields = SplitTabs(line);
        if (fields[0] == kNotMade) {
            if (!records.empty())
                records.pop_back();
            continue;
        }
        if (fields[0] == kEnded) {
            if (ended != nullptr)
                *ended = true;
            continue;
        }
        if (fields[0] == kModified) {
            if (fields.size() == 2 && !records.empty() && records.back().kind == 'T') {
                records.back().after.modifiedNs = std::strtoll(std::string(fields[1]).c_str(), nullptr, 10);
                records.back().modifiedKnown = true;
            }
            continue;
        }
        if (fields.size() != 13 || fields[0].size() != 1)
            continue;
        Record record;
        record.kind = fields[0][0];
        record.path = Unescaped(fields[1]);
        record.newPath = Unescaped(fields[2]);
        record.kept = std::string(fields[3]);
        record.offset = std::strtoll(std::string(fields[4]).c_str(), nullptr, 10);
        record.after = IdentityFrom(std::span(fields).subspan(5, 4));
        record.modifiedKnown = fields[8] != "-";
        record.before = IdentityFrom(std::span(fields).subspan(9, 4));
        records.push_back(std::move(record));
    }
    return records;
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
    const auto records = ReadRecords();
    summary.exists = !records.empty();
    summary.changes = records.size();
    std::error_code error;
    for (fs::directory_iterator it(folder_ / kKeptFolder, error), end; !error && it != end; it.increment(error)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0)
            summary.bytes += static_cast<std::uintmax_t>(st.st_blocks) * 512;
    }
    return summary;
}

UndoJournal::UndoOutcome UndoJournal::Undo() {
    UndoOutcome outcome;
    writtenList_.reset();
    bool ended = false;
    std::vector<Record> records = ReadRecords(&ended);
    // A run that died between listing its last change and making it: nothing to put back
    // for that one.
    if (!ended && !records.empty() && NotMade(records.back(), folder_ / kKeptFolder))
        records.pop_back();
    if (records.empty())
        return outcome;
    // Every item must be as the run left it before anything is put back.
    for (std::size_t i = records.size(); i-- > 0;) {
        const Record& record = records[i];
        if (record.kind == 'R') {
            const std::string now = PathAfter(record.newPath, records, i + 1);
            const std::string before = PathAfter(record.path, records, i + 1);
            const auto identity = IdentityAt(now);
            if (!identity || identity->inode != record.after.inode || identity->device != record.after.device) {
                outcome.problems.push_back(now + ": moved or removed since the translation");
            } else if (Exists(before)) {
                outcome.problems.push_back(before + ": another item has this name now");
            }
        } else {
            const std::string now = PathAfter(record.path, records, i + 1);
            const auto identity = IdentityAt(now);
            if (!identity || identity->inode != record.after.inode || identity->device != record.after.device ||
                identity->size != record.after.size ||
                (record.modifiedKnown && identity->modifiedNs != record.after.modifiedNs)) {
                outcome.problems.push_back(now + ": changed since the translation");
            } else if (!Exists((folder_ / kKeptFolder / record.kept).string())) {
                outcome.problems.push_back(now + ": its original is missing from the undo journal");
            }
        }
    }
    if (!outcome.problems.empty())
        return outcome;

    for (std::size_t i = records.size(); i-- > 0;) {
        const Record& record = records[i];
        const std::string kept = (folder_ / kKeptFolder / record.kept).string();
        std::string problem;
        if (record.kind == 'R') {
            const auto slash = record.newPath.rfind('/');
            const std::string folder = slash == 0 ? "/" : record.newPath.substr(0, slash);
            UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat st {};
            const bool isFolder = ::lstat(record.newPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            const int error = dir.Valid() ? RenameNoReplace(dir.Get(), record.newPath.substr(slash + 1),
                                                            record.path.substr(record.path.rfind('/') + 1), isFolder)
                                          : errno;
            if (error != 0)
                problem = record.newPath + ": cannot rename back: " + std::strerror(error);
        } else if (record.kind == 'T') {
            const auto bytes = ReadWhole(kept);
            UniqueFd file(::open(record.path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!bytes || !file.Valid() ||
                ::pwrite(file.Get(), bytes->data(), bytes->size(), record.offset) !=
                    static_cast<ssize_t>(bytes->size())) {
                problem = record.path + ": cannot write the old tag back: " + std::strerror(errno);
            }
        } else {
            struct stat keptStat {};
            struct stat now {};
            const bool sameFileSystem = ::stat(kept.c_str(), &keptStat) == 0 &&
                                        ::lstat(record.path.c_str(), &now) == 0 && keptStat.st_dev == now.st_dev;
            if (sameFileSystem) {
                if (::rename(kept.c_str(), record.path.c_str()) != 0)
                    problem = record.path + ": cannot put the original back: " + std::strerror(errno);
            } else {
                const auto bytes = ReadWhole(kept);
                if (!bytes || !platform::ReplaceFile(record.path, *bytes))
                    problem = record.path + ": cannot put the original back";
            }
        }
        if (!problem.empty()) {
            outcome.problems.push_back(problem);
            records.resize(i + 1);
            WriteRecords(records);
            return outcome;
        }
        ++outcome.restored;
    }
    std::error_code error;
    fs::remove(folder_ / kListName, error);
    fs::remove_all(folder_ / kKeptFolder, error);
    outcome.undone = true;
    return outcome;
}

} // namespace zelvano::files
