#include "zelvano/files/undo_journal.h"

#include "safe_replace.h"
#include "unique_fd.h"
#include "zelvano/files/id3v1_tag.h"
#include "zelvano/platform/file_replace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::files {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "zelvano-undo 1";
constexpr const char* kListName = "list";
constexpr const char* kKeptFolder = "kept";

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

bool CopyFd(int from, const std::string& to, std::string& error) {
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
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

UndoJournal::~UndoJournal() = default;

std::optional<std::string> UndoJournal::Begin() {
    list_.close();
    pending_.reset();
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
    active_ = true;
    kept_ = 0;
    return std::nullopt;
}

std::optional<std::string> UndoJournal::Start() {
    std::error_code error;
    fs::remove(folder_ / kListName, error);
    fs::remove_all(folder_ / kKeptFolder, error);
    fs::create_directory(folder_ / kKeptFolder, error);
    if (error)
        return "cannot prepare the undo folder " + folder_.string() + ": " + error.message();
    list_.open(folder_ / kListName, std::ios::binary | std::ios::trunc);
    list_ << kHeader << '\n';
    list_.flush();
    if (!list_)
        return "cannot write the undo list in " + folder_.string();
    started_ = true;
    return std::nullopt;
}

void UndoJournal::DropPending() {
    if (pending_ && !pending_->kept.empty())
        ::unlink((folder_ / kKeptFolder / pending_->kept).c_str());
    pending_.reset();
}

std::optional<std::string> UndoJournal::BeforeChange(const FileChange& change, int fd) {
    DropPending();
    if (!active_)
        return std::string("the undo journal is not open");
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
    if (change.kind == FileChangeKind::Rename) {
        record.kind = 'R';
        pending_ = std::move(record);
        return std::nullopt;
    }
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::string("cannot keep the original for undo: ") + std::strerror(errno);
    pendingOriginal_ = IdentityOf(st);
    record.kind = 'F';
    record.kept = std::to_string(kept_++);
    const std::string kept = (folder_ / kKeptFolder / record.kept).string();
    // A hard link keeps the replaced content at no cost; another file system needs a copy.
    if (::link(change.path.c_str(), kept.c_str()) != 0) {
        std::string copyError;
        if (!CopyFd(fd, kept, copyError)) {
            ::unlink(kept.c_str());
            return "cannot keep the original for undo: " + copyError;
        }
    }
    pendingTail_.clear();
    if (change.kind == FileChangeKind::TagRewrite && static_cast<std::size_t>(st.st_size) >= kId3v1TagSize) {
        // A tag may be written in place, which the link would follow: keep the bytes too.
        pendingTail_.resize(kId3v1TagSize);
        record.offset = st.st_size - static_cast<off_t>(kId3v1TagSize);
        if (::pread(fd, pendingTail_.data(), kId3v1TagSize, record.offset) != static_cast<ssize_t>(kId3v1TagSize)) {
            ::unlink(kept.c_str());
            return std::string("cannot keep the tag for undo: ") + std::strerror(errno);
        }
    }
    pending_ = std::move(record);
    return std::nullopt;
}

void UndoJournal::AfterChange(const FileChange& change) {
    if (!pending_ || pending_->path != change.path)
        return;
    Record record = std::move(*pending_);
    pending_.reset();
    const auto after = IdentityAt(record.kind == 'R' ? record.newPath : record.path);
    if (!after)
        return;
    record.after = *after;
    if (record.kind == 'F' && after->device == pendingOriginal_.device && after->inode == pendingOriginal_.inode) {
        // Written in place: only the old bytes bring it back.
        const std::string kept = (folder_ / kKeptFolder / record.kept).string();
        ::unlink(kept.c_str());
        if (pendingTail_.empty() || !platform::ReplaceFile(kept, pendingTail_))
            return;
        record.kind = 'T';
    }
    list_ << record.kind << '\t' << Escaped(record.path) << '\t' << Escaped(record.newPath) << '\t' << record.kept
          << '\t' << record.offset << '\t' << record.after.device << '\t' << record.after.inode << '\t'
          << record.after.size << '\t' << record.after.modifiedNs << '\n';
    list_.flush();
}

void UndoJournal::End() {
    DropPending();
    list_.close();
    active_ = false;
}

std::vector<UndoJournal::Record> UndoJournal::ReadRecords() const {
    std::vector<Record> records;
    std::ifstream in(folder_ / kListName, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return records;
    while (std::getline(in, line)) {
        const auto fields = SplitTabs(line);
        if (fields.size() != 9 || fields[0].size() != 1)
            continue;
        Record record;
        record.kind = fields[0][0];
        record.path = Unescaped(fields[1]);
        record.newPath = Unescaped(fields[2]);
        record.kept = std::string(fields[3]);
        record.offset = std::strtoll(std::string(fields[4]).c_str(), nullptr, 10);
        record.after.device = std::strtoull(std::string(fields[5]).c_str(), nullptr, 10);
        record.after.inode = std::strtoull(std::string(fields[6]).c_str(), nullptr, 10);
        record.after.size = std::strtoll(std::string(fields[7]).c_str(), nullptr, 10);
        record.after.modifiedNs = std::strtoll(std::string(fields[8]).c_str(), nullptr, 10);
        records.push_back(std::move(record));
    }
    return records;
}

bool UndoJournal::WriteRecords(const std::vector<Record>& records) const {
    std::ostringstream out;
    out << kHeader << '\n';
    for (const Record& record : records) {
        out << record.kind << '\t' << Escaped(record.path) << '\t' << Escaped(record.newPath) << '\t' << record.kept
            << '\t' << record.offset << '\t' << record.after.device << '\t' << record.after.inode << '\t'
            << record.after.size << '\t' << record.after.modifiedNs << '\n';
    }
    return platform::ReplaceFile(folder_ / kListName, out.str());
}

UndoJournal::Summary UndoJournal::Describe() const {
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
    std::vector<Record> records = ReadRecords();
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
                identity->size != record.after.size || identity->modifiedNs != record.after.modifiedNs) {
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
