// SPDX-License-Identifier: GPL-3.0-or-later
// The undo list: one line a change, written as each change is listed, and read back with
// every field checked against what the journal writes.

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
template <typename Number> bool ParseNumber(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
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

} // namespace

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

} // namespace journal

using namespace journal;

bool UndoJournal::Append(const std::string& line) {
    return platform::WriteAll(listFd_, line);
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

} // namespace zelvano::files
