// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/files/file_translation.h"

#include "content_conversion.h"
#include "deferred_closer.h"
#include "safe_replace.h"
#include "zelvano/files/id3v1_tag.h"
#include "zelvano/files/id3v2_tag.h"
#include "zelvano/files/item_names.h"
#include "zelvano/platform/code_page_detection.h"
#include "zelvano/platform/diagnostics.h"
#include "zelvano/platform/posix_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zelvano::files {
namespace {

constexpr const char* kNewContentWriteFailed = "cannot write the new content";

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool EndsWithMp3(std::string_view name) {
    if (name.size() < 4)
        return false;
    const std::string_view tail = name.substr(name.size() - 4);
    constexpr std::string_view kMp3 = ".mp3";
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != kMp3[i])
            return false;
    }
    return true;
}

// A link to a folder counts as a folder item (renamed with the folders, never entered); any
// other link as a file item (renamed with the files, never written through).
enum class EntryKind { File, Folder, Link, FolderLink, Other };

EntryKind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISLNK(mode))
        return EntryKind::Link;
    return EntryKind::Other;
}

struct Entry {
    std::string name;
    EntryKind kind;
};

// However deep a tree goes, at most this many of its folders are open at once; a folder
// further up is opened again (through "..") when the walk comes back to it.
constexpr std::size_t kMaxOpenFolders = 32;

// The code page of a file's contents is told from its start.
constexpr off_t kDetectionSample = off_t{64} << 10;

// The code page a file's tags are read and written in.
struct TagCodePage {
    std::string codePage; // empty when the tags hold no 8-bit text that is not UTF-8
    platform::LegacyCodec* codec = nullptr;
};

// A folder the run works in, open as a descriptor.
struct Folder {
    int fd;
    std::string_view path; // refers to a string the caller keeps
    // Renames a dry run has planned here, so that later checks see the folder as the real
    // run would.
    std::set<std::string> plannedAdded;
    std::set<std::string> plannedRemoved;
    std::optional<bool> setsGroup; // set-group-id: new files take the folder's group

    Folder(int descriptor, std::string_view folderPath) : fd(descriptor), path(folderPath) {}

    bool SetsGroup() {
        if (!setsGroup) {
            struct stat st {};
            setsGroup = ::fstat(fd, &st) == 0 && (st.st_mode & S_ISGID) != 0;
        }
        return *setsGroup;
    }
};

class Run {
public:
    Run(const FileTranslationRequest& request, const FileTranslationSettings& settings, const FileTranslationRun& run,
        platform::LegacyCodec& legacy)
        : request_(request), run_(run), legacy_(legacy), detect_(settings.detectCodePage),
          nameStream_(settings.profiles->profiles[request.profileIndex], request.direction,
                      WithIgnore(settings.switches, request.applyIgnore)),
          contentStream_(settings.profiles->profiles[request.profileIndex], request.direction,
                         WithIgnore(settings.switches, request.applyIgnore)),
          tagStream_(settings.profiles->profiles[request.profileIndex], request.direction, settings.switches),
          names_(nameStream_, legacy_, request.prefix, request.suffix), content_(contentStream_, legacy_) {}

    // One file named by the request's path.
    void TranslateFile(int dirFd, const std::string& folderPath, const std::string& name, EntryKind kind) {
        found_ = 1;
        if (run_.onItem)
            run_.onItem(JoinPath(folderPath, name));
        Folder folder(dirFd, folderPath);
        ProcessFile(folder, name, kind);
        ItemDone();
    }

    // The folder named by the request's path, and then the folder itself when it is selected.
    void TranslateFolder(const std::string& path) {
        found_ = 1;
        platform::UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dir.Valid()) {
            Fail(path, "cannot enter the folder: " + platform::ErrnoText(errno));
        } else if (request_.allFiles || request_.allFolders || request_.allSubFolders) {
            WalkTree(std::move(dir), path);
        }
        dir.Close();
        if (request_.selectedFolder && !Cancelled())
            RenameSelectedFolder(path);
        ItemDone();
    }

private:
    static ConversionSwitches WithIgnore(ConversionSwitches switches, bool useIgnore) {
        switches.useIgnore = useIgnore;
        return switches;
    }

    bool Cancelled() {
        if (!cancelled_ && run_.isCancelled && run_.isCancelled())
            cancelled_ = true;
        return cancelled_;
    }

    void ItemDone() {
        ++done_;
        if (run_.onProgress)
            run_.onProgress(done_, found_);
    }

    void Fail(const std::string& path, std::string reason) {
        diag::Log(diag::Category::Files, path + ": skipped: " + reason);
        if (run_.onFailure)
            run_.onFailure(FileFailure{path, std::move(reason)});
    }

    // Whether the change may be made; a refused one is reported as the item's failure.
    bool MayChange(FileChangeKind kind, const std::string& path, const std::string& newPath, ChangeSite& site) {
        if (run_.dryRun || !run_.beforeChange)
            return true;
        if (auto reason = run_.beforeChange(FileChange{kind, path, newPath, {}}, site)) {
            Fail(path, std::move(*reason));
            return false;
        }
        return true;
    }

    static ChangeSite RenameSite(const Folder& folder, const std::string& name) {
        ChangeSite site;
        site.folderFd = folder.fd;
        site.name = name;
        return site;
    }

    static ChangeSite RewriteSite(const Folder& folder, const std::string& name, int fd, const struct stat& st,
                                  int replacementFd) {
        ChangeSite site;
        site.folderFd = folder.fd;
        site.name = name;
        site.fd = fd;
        site.original = &st;
        site.replacementFd = replacementFd;
        return site;
    }

    void Report(FileChangeKind kind, std::string path, std::string newPath = {}, std::string codePage = {}) {
        if (run_.onChange)
            run_.onChange(FileChange{kind, std::move(path), std::move(newPath), std::move(codePage)});
    }

    // The codec of a code page, opened once a run; the run's own when it cannot be opened.
    platform::LegacyCodec& Codec(const std::string& codePage) {
        if (codePage == legacy_.Name())
            return legacy_;
        auto found = codecs_.find(codePage);
        if (found == codecs_.end()) {
            auto codec = platform::LegacyCodec::Open(codePage);
            if (!codec)
                return legacy_;
            found = codecs_.emplace(codePage, std::move(*codec)).first;
        }
        return found->second;
    }

    // The code page of 8-bit `text` read from one file (its `what`): detected, or the run's.
    std::string CodePageOf(std::string_view text, const std::string& path, const char* what) {
        if (!detect_) {
            if (diag::Enabled(diag::Category::Files))
                diag::Log(diag::Category::Files, path + ": " + what + " read in " + legacy_.Name() + " (as given)");
            return legacy_.Name();
        }
        platform::CodePageGuess guess = detector_.Detect(text, legacy_.Name());
        if (diag::Enabled(diag::Category::Files)) {
            diag::Log(diag::Category::Files, path + ": " + what + " read in " + guess.codePage +
                                                 (guess.detected ? " (detected)" : " (the locale's: " + guess.why + ")"));
        }
        return std::move(guess.codePage);
    }

    static std::string CannotHold(const std::string& codePage, std::size_t count) {
        return "not converted: " + codePage + ", the file's code page, cannot hold " + std::to_string(count) +
               (count == 1 ? " character" : " characters") + " of the converted text";
    }

    // Lists the whole folder before anything in it changes, so no entry is met twice.
    std::optional<std::vector<Entry>> List(int dirFd, const std::string& path) {
        const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (dir == nullptr) {
            Fail(path, "cannot list the folder: " + platform::ErrnoText(errno));
            if (listFd >= 0)
                ::close(listFd);
            return std::nullopt;
        }
        std::vector<Entry> entries;
        errno = 0;
        while (const dirent* d = ::readdir(dir)) {
            const std::string_view name = d->d_name;
            if (name == "." || name == "..")
                continue;
            EntryKind kind = EntryKind::Other;
            switch (d->d_type) {
            case DT_DIR:
                kind = EntryKind::Folder;
                break;
            case DT_REG:
                kind = EntryKind::File;
                break;
            case DT_LNK:
                kind = EntryKind::Link;
                break;
            case DT_UNKNOWN: {
                struct stat st {};
                if (::fstatat(dirFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    kind = KindOfMode(st.st_mode);
                break;
            }
            default:
                break;
            }
            if (kind == EntryKind::Link) {
                struct stat target {};
                if (::fstatat(dirFd, d->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode))
                    kind = EntryKind::FolderLink;
                errno = 0;
            }
            if (const auto owner = TemporaryFileOwner(name)) {
                // Never an item; one left by a killed run is removed (a dry run changes nothing).
                if (!run_.dryRun)
                    RemoveStaleTemporaryFile(dirFd, d->d_name, *owner);
                errno = 0; // readdir's end is told by errno
                continue;
            }
            entries.push_back(Entry{std::string(name), kind});
        }
        const int listError = errno;
        ::closedir(dir);
        if (listError != 0) {
            Fail(path, "cannot list the folder completely: " + platform::ErrnoText(listError));
        }
        return entries;
    }

    // One folder of the walk: its listing, how far the walk has come in it, and its open
    // descriptor while it is among the deepest kMaxOpenFolders.
    struct Frame {
        platform::UniqueFd fd;
        dev_t device = 0;
        ino_t inode = 0;
        std::size_t pathLength = 0; // its path is path_'s first pathLength characters
        std::vector<Entry> entries;
        std::size_t next = 0; // the entry being processed
        Folder folder{-1, {}};
    };

    // Depth first with an explicit stack, so the depth of a tree costs neither the call stack
    // nor more than kMaxOpenFolders descriptors. A subfolder is renamed once the walk is back
    // from it; a folder whose listing cannot be read, or that cannot be entered or returned
    // to, is reported and the rest of the walk goes on.
    void WalkTree(platform::UniqueFd root, const std::string& rootPath) {
        path_ = rootPath;
        std::vector<Frame> stack;
        if (!EnterFolder(stack, std::move(root)))
            return;
        while (!stack.empty()) {
            Frame& top = stack.back();
            top.folder.path = std::string_view(path_).substr(0, top.pathLength);
            if (top.next == top.entries.size() || Cancelled()) {
                LeaveFolder(stack);
                continue;
            }
            const Entry& entry = top.entries[top.next];
            if (run_.onItem)
                run_.onItem(JoinPath(top.folder.path, entry.name));
            if (entry.kind == EntryKind::Folder && request_.allSubFolders) {
                platform::UniqueFd sub(
                    ::openat(top.fd.Get(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (sub.Valid()) {
                    path_.resize(top.pathLength);
                    if (path_.empty() || path_.back() != '/')
                        path_ += '/';
                    path_ += entry.name;
                    EnterFolder(stack, std::move(sub));
                    continue; // the entry is finished when the walk is back from it
                }
                Fail(JoinPath(top.folder.path, entry.name), "cannot enter the folder: " + platform::ErrnoText(errno));
            }
            FinishEntry(top);
        }
    }

    // Lists a folder and puts it on the stack; false when it cannot be listed.
    bool EnterFolder(std::vector<Frame>& stack, platform::UniqueFd fd) {
        Frame frame;
        struct stat st {};
        if (::fstat(fd.Get(), &st) == 0) {
            frame.device = st.st_dev;
            frame.inode = st.st_ino;
        }
        frame.pathLength = path_.size();
        auto entries = List(fd.Get(), path_);
        if (!entries) {
            if (!stack.empty())
                FinishEntry(stack.back());
            return false;
        }
        frame.entries = std::move(*entries);
        found_ += frame.entries.size();
        if (run_.onProgress)
            run_.onProgress(done_, found_);
        frame.fd = std::move(fd);
        frame.folder.fd = frame.fd.Get();
        stack.push_back(std::move(frame));
        if (stack.size() > kMaxOpenFolders)
            stack[stack.size() - 1 - kMaxOpenFolders].fd.Close();
        return true;
    }

    // Leaves the deepest folder: its parent, opened again when it had been closed, goes on
    // with the entry after it. A parent that cannot be opened again, or that is no longer the
    // folder it was, is reported with everything in it not yet reached.
    void LeaveFolder(std::vector<Frame>& stack) {
        Frame left = std::move(stack.back());
        stack.pop_back();
        if (stack.empty())
            return;
        Frame& parent = stack.back();
        if (!parent.fd.Valid()) {
            platform::UniqueFd reopened(::openat(left.fd.Get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st {};
            if (!reopened.Valid() || ::fstat(reopened.Get(), &st) != 0 || st.st_dev != parent.device ||
                st.st_ino != parent.inode) {
                const int error = reopened.Valid() ? ESTALE : errno;
                path_.resize(parent.pathLength);
                Fail(path_, "the rest of the folder was not reached: cannot return to it: " + platform::ErrnoText(error));
                parent.entries.resize(parent.next); // nothing more is done in it; it is left next
                return;
            }
            parent.fd = std::move(reopened);
            parent.folder.fd = parent.fd.Get();
        }
        left.fd.Close();
        path_.resize(parent.pathLength);
        parent.folder.path = std::string_view(path_).substr(0, parent.pathLength);
        FinishEntry(parent);
    }

    // Does what is left of the current entry once the walk is back from it or has passed it.
    void FinishEntry(Frame& frame) {
        const Entry& entry = frame.entries[frame.next];
        frame.folder.path = std::string_view(path_).substr(0, frame.pathLength);
        if (!Cancelled()) {
            if (entry.kind == EntryKind::Folder || entry.kind == EntryKind::FolderLink) {
                if (request_.allFolders)
                    RenameItem(frame.folder, entry.name, entry.kind == EntryKind::Folder);
            } else if (request_.allFiles) {
                ProcessFile(frame.folder, entry.name, entry.kind);
            }
        }
        ItemDone();
        ++frame.next;
    }

    void ProcessFile(Folder& folder, const std::string& name, EntryKind kind) {
        // Links are never written through; pipes and devices hold no file content.
        if (kind == EntryKind::File)
            ConvertFileContent(folder, name);
        if (request_.name)
            RenameItem(folder, name, false);
    }

    void ConvertFileContent(Folder& folder, const std::string& name) {
        const FileStep step = ChooseFileStep(request_, name);
        // The ID3v2 step goes wherever the content step does not.
        const bool tagV2 = request_.mp3TagV2 && step != FileStep::Content;
        if (step == FileStep::None && !tagV2)
            return;
        const std::string path = JoinPath(folder.path, name);
        // Read-write, as a file that may not be written is not to be converted either.
        platform::UniqueFd file(::openat(folder.fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.Valid()) {
            Fail(path, "cannot open the file for writing: " + platform::ErrnoText(errno));
            return;
        }
        struct stat st {};
        if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        // The mode bits say read-only even to the super-user, whose open succeeds anyway.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            Fail(path, "not converted: the file is read-only");
            return;
        }
        if (step == FileStep::Content) {
            RewriteContent(folder, path, name, file, st);
            return;
        }
        const TagCodePage tags = TagCodePageOf(path, file.Get(), st, tagV2);
        if (tagV2 && RewriteId3v2Tag(folder, path, name, file, st, tags)) {
            return; // the ID3v1 tag went with it
        } else if (step == FileStep::Tag) {
            RewriteTag(folder, path, name, file.Get(), st, tags);
        }
    }

    // The code page of all the 8-bit text of the file's tags together: each title or name
    // alone is too short to tell.
    TagCodePage TagCodePageOf(const std::string& path, int file, const struct stat& st, bool tagV2) {
        std::string text;
        std::string header(kId3v2HeaderSize, '\0');
        if (tagV2 && ::pread(file, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size())) {
            const std::size_t tagSize = Id3v2TagSize(header);
            std::string tag(tagSize, '\0');
            if (tagSize != 0 && tagSize <= static_cast<std::size_t>(st.st_size) &&
                ::pread(file, tag.data(), tag.size(), 0) == static_cast<ssize_t>(tag.size())) {
                text += Id3v2EightBitText(tag);
            }
        }
        Id3v1Tag v1{};
        if (request_.mp3TagV1 && static_cast<std::size_t>(st.st_size) >= kId3v1TagSize &&
            ::pread(file, v1.data(), v1.size(), st.st_size - static_cast<off_t>(kId3v1TagSize)) ==
                static_cast<ssize_t>(v1.size())) {
            text += Id3v1EightBitText(v1);
        }
        if (text.empty())
            return {{}, &legacy_};
        std::string codePage = CodePageOf(text, path, "tags");
        platform::LegacyCodec* codec = &Codec(codePage);
        return {std::move(codePage), codec};
    }

    void RewriteContent(Folder& folder, const std::string& path, const std::string& name, platform::UniqueFd& file,
                        const struct stat& st) {
        const TextKind kind = content_.Classify(file.Get(), st.st_size);
        if (!kind.error.empty() || !kind.notConverted.empty()) {
            Fail(path, kind.error.empty() ? kind.notConverted : kind.error);
            return;
        }
        std::string codePage;
        if (kind.encoding == TextEncoding::Legacy) {
            std::string sample(static_cast<std::size_t>(std::min<off_t>(st.st_size, kDetectionSample)), '\0');
            const ssize_t n = ::pread(file.Get(), sample.data(), sample.size(), 0);
            sample.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            codePage = CodePageOf(sample, path, "contents");
            content_.UseLegacy(Codec(codePage));
        }
        // First a pass that writes nothing: a file with nothing to convert is never copied,
        // and a temporary file is made only for one whose text changes.
        const auto probe = content_.Convert(file.Get(), st.st_size, kind.encoding, nullptr);
        if (!probe.error.empty()) {
            Fail(path, probe.error);
            return;
        }
        if (!probe.changed)
            return;
        if (probe.unmappable > 0) {
            Fail(path, CannotHold(codePage, probe.unmappable));
            return;
        }
        if (run_.dryRun) {
            if (::faccessat(folder.fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
                Fail(path, "cannot create a temporary file in the folder: " + platform::ErrnoText(errno));
            } else {
                Report(FileChangeKind::ContentRewrite, path, {}, codePage);
            }
            return;
        }
        std::string error;
        auto replacement = ReplacementFile::Create(folder.fd, error);
        if (!replacement) {
            Fail(path, error);
            return;
        }
        const auto result = content_.Convert(file.Get(), st.st_size, kind.encoding, &*replacement);
        if (!result.error.empty()) {
            Fail(path, result.error);
        } else if (result.unmappable > 0) {
            Fail(path, CannotHold(codePage, result.unmappable)); // the file changed since the first pass
        } else if (ChangeSite site = RewriteSite(folder, name, file.Get(), st, replacement->Fd());
                   result.changed && MayChange(FileChangeKind::ContentRewrite, path, {}, site)) {
            if (replacement->Replace(name, file.Get(), st, folder.SetsGroup(), error, SwapMethod::Exchange,
                                     site.keep ? &*site.keep : nullptr)) {
                closer_.Close(std::move(file)); // frees the replaced content
                Report(FileChangeKind::ContentRewrite, path, {}, codePage);
            } else {
                Fail(path, error);
            }
        }
    }

    // Converts the ID3v2 tag at the start of the file (and with MP3TagV1 its ID3v1 tag) into
    // a replacement file that keeps every byte after the tag. True when the file was, or in a
    // dry run would be, rewritten or failed; false when its ID3v2 tag does not change.
    bool RewriteId3v2Tag(Folder& folder, const std::string& path, const std::string& name, platform::UniqueFd& file,
                         const struct stat& st, const TagCodePage& tags) {
        std::string header(kId3v2HeaderSize, '\0');
        if (::pread(file.Get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
            return false;
        const std::size_t tagSize = Id3v2TagSize(header);
        if (tagSize == 0 || tagSize > static_cast<std::size_t>(st.st_size))
            return false;
        std::string tag(tagSize, '\0');
        if (::pread(file.Get(), tag.data(), tag.size(), 0) != static_cast<ssize_t>(tag.size())) {
            Fail(path, "cannot read the ID3v2 tag: " + platform::ErrnoText(errno));
            return true;
        }
        const auto conversion = ConvertId3v2Tag(tag, tagStream_, *tags.codec);
        if (!conversion.notConverted.empty()) {
            // Its ID3v1 tag, written in place, still may be.
            Fail(path, "ID3v2 tag not converted: " + conversion.notConverted);
            return false;
        }
        if (!conversion.tag)
            return false;
        const std::string* converted = &*conversion.tag;
        if (run_.dryRun) {
            if (::faccessat(folder.fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
                Fail(path, "cannot create a temporary file in the folder: " + platform::ErrnoText(errno));
            } else {
                Report(FileChangeKind::TagRewrite, path, {}, tags.codePage);
            }
            return true;
        }
        std::string error;
        auto replacement = ReplacementFile::Create(folder.fd, error);
        if (!replacement || !WriteAll(replacement->Fd(), *converted, kNewContentWriteFailed, error) ||
            !CopyRange(file.Get(), static_cast<off_t>(tagSize), st.st_size, replacement->Fd(), error)) {
            Fail(path, error.empty() ? "cannot write the new tag" : error);
            return true;
        }
        const off_t newSize = static_cast<off_t>(converted->size()) + st.st_size - static_cast<off_t>(tagSize);
        if (request_.mp3TagV1 && st.st_size - static_cast<off_t>(tagSize) >= static_cast<off_t>(kId3v1TagSize)) {
            // Read from the original: the replacement may be open for writing only.
            Id3v1Tag v1{};
            const off_t from = st.st_size - static_cast<off_t>(kId3v1TagSize);
            const off_t at = newSize - static_cast<off_t>(kId3v1TagSize);
            const std::size_t unmappable = tags.codec->Unmappable();
            if (::pread(file.Get(), v1.data(), v1.size(), from) == static_cast<ssize_t>(v1.size()) &&
                ConvertId3v1Tag(v1, tagStream_, *tags.codec)) {
                if (tags.codec->Unmappable() != unmappable) {
                    // The ID3v1 tag stays as it was; the ID3v2 tag holds Unicode and is converted.
                    Fail(path, "ID3v1 tag " + CannotHold(tags.codePage, tags.codec->Unmappable() - unmappable));
                } else if (::pwrite(replacement->Fd(), v1.data(), v1.size(), at) != static_cast<ssize_t>(v1.size())) {
                    Fail(path, "cannot write the tag: " + platform::ErrnoText(errno));
                    return true;
                }
            }
        }
        ChangeSite site = RewriteSite(folder, name, file.Get(), st, replacement->Fd());
        if (!MayChange(FileChangeKind::TagRewrite, path, {}, site))
            return true;
        if (!replacement->Replace(name, file.Get(), st, folder.SetsGroup(), error, SwapMethod::Exchange,
                                  site.keep ? &*site.keep : nullptr)) {
            Fail(path, error);
            return true;
        }
        closer_.Close(std::move(file));
        Report(FileChangeKind::TagRewrite, path, {}, tags.codePage);
        return true;
    }

    // Appends bytes `from` to `to` of `source` to `target`; the kernel copies (or shares the
    // blocks) where it can.
    static bool CopyRange(int source, off_t from, off_t to, int target, std::string& error) {
        off_t at = from;
        while (at < to) {
            const ssize_t n = ::copy_file_range(source, &at, target, nullptr, static_cast<std::size_t>(to - at), 0);
            if (n > 0)
                continue;
            if (n == 0)
                break;
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
                error = "cannot copy the audio: " + platform::ErrnoText(errno);
                return false;
            }
            // No copy_file_range here: plain reads and writes.
            std::vector<char> buffer(1 << 16);
            while (at < to) {
                const ssize_t r = ::pread(source, buffer.data(),
                                          std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(to - at)), at);
                if (r <= 0) {
                    error = "cannot read the audio: " + platform::ErrnoText(r < 0 ? errno : EIO);
                    return false;
                }
                if (!WriteAll(target, std::string_view(buffer.data(), static_cast<std::size_t>(r)),
                              kNewContentWriteFailed, error))
                    return false;
                at += r;
            }
        }
        if (at < to) {
            error = "the file became shorter while it was read";
            return false;
        }
        return true;
    }

    void RewriteTag(Folder& folder, const std::string& path, const std::string& name, int file, const struct stat& st,
                    const TagCodePage& tags) {
        if (static_cast<std::size_t>(st.st_size) < kId3v1TagSize)
            return;
        const off_t at = st.st_size - static_cast<off_t>(kId3v1TagSize);
        Id3v1Tag tag{};
        const ssize_t n = ::pread(file, tag.data(), tag.size(), at);
        if (n != static_cast<ssize_t>(tag.size())) {
            Fail(path, "cannot read the tag: " + platform::ErrnoText(n < 0 ? errno : EIO));
            return;
        }
        const std::size_t unmappable = tags.codec->Unmappable();
        if (!ConvertId3v1Tag(tag, tagStream_, *tags.codec))
            return;
        if (tags.codec->Unmappable() != unmappable) {
            Fail(path, "ID3v1 tag " + CannotHold(tags.codePage, tags.codec->Unmappable() - unmappable));
            return;
        }
        ChangeSite site = RewriteSite(folder, name, file, st, -1);
        if (!MayChange(FileChangeKind::TagRewrite, path, {}, site))
            return;
        if (!run_.dryRun) {
            // 128 bytes in place with one write; the file keeps its length.
            const ssize_t w = ::pwrite(file, tag.data(), tag.size(), at);
            if (w != static_cast<ssize_t>(tag.size())) {
                Fail(path, "cannot write the tag: " + platform::ErrnoText(w < 0 ? errno : EIO));
                return;
            }
        }
        Report(FileChangeKind::TagRewrite, path, {}, tags.codePage);
    }

    void RenameItem(Folder& folder, const std::string& name, bool isFolder) {
        const std::string newName = names_.NewName(name);
        if (newName == name)
            return;
        const std::string path = JoinPath(folder.path, name);
        if (auto reason = names_.Problem() ? names_.Problem() : UnsafeNameReason(newName)) {
            Fail(path, "not renamed: " + *reason);
            return;
        }
        const std::string newPath = JoinPath(folder.path, newName);
        if (run_.dryRun) {
            if (const int error = CheckPlannedRename(folder, newName); error != 0) {
                Fail(path, RenameFailure(newName, error));
                return;
            }
            folder.plannedRemoved.insert(name);
            folder.plannedAdded.erase(name);
            folder.plannedAdded.insert(newName);
            folder.plannedRemoved.erase(newName);
        } else if (ChangeSite site = RenameSite(folder, name);
                   !MayChange(FileChangeKind::Rename, path, newPath, site)) {
            return;
        } else if (const int error = RenameNoReplace(folder.fd, name, newName, isFolder); error != 0) {
            Fail(path, RenameFailure(newName, error));
            return;
        }
        Report(FileChangeKind::Rename, path, newPath);
    }

    static std::string RenameFailure(const std::string& newName, int error) {
        if (error == EEXIST || error == ENOTEMPTY)
            return "not renamed: '" + newName + "' already exists";
        return "cannot rename to '" + newName + "': " + platform::ErrnoText(error);
    }

    // What the rename of a dry run would meet in the folder.
    static int CheckPlannedRename(const Folder& folder, const std::string& newName) {
        if (folder.plannedAdded.contains(newName))
            return EEXIST;
        struct stat st {};
        if (!folder.plannedRemoved.contains(newName) &&
            ::fstatat(folder.fd, newName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            return EEXIST;
        }
        const long nameMax = ::fpathconf(folder.fd, _PC_NAME_MAX);
        if (nameMax > 0 && newName.size() > static_cast<std::size_t>(nameMax))
            return ENAMETOOLONG;
        if (::faccessat(folder.fd, ".", W_OK | X_OK, AT_EACCESS) != 0)
            return errno;
        return 0;
    }

    void RenameSelectedFolder(const std::string& typed) {
        // "." or "..": the folder they stand for, by its full path.
        std::string path = typed;
        if (const auto last = path.substr(path.rfind('/') + 1); last == "." || last == "..") {
            if (char* resolved = ::realpath(typed.c_str(), nullptr)) {
                path = resolved;
                std::free(resolved);
            }
        }
        const auto slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {
            Fail(path, "the folder cannot be renamed by this path");
            return;
        }
        platform::UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.Valid()) {
            Fail(path, "cannot enter the containing folder: " + platform::ErrnoText(errno));
            return;
        }
        const std::string folderPath = slash == std::string::npos ? "." : parent;
        Folder folder(dir.Get(), folderPath);
        RenameItem(folder, name, true);
    }

    const FileTranslationRequest& request_;
    const FileTranslationRun& run_;
    platform::LegacyCodec& legacy_;
    bool detect_;
    platform::CodePageDetector detector_;
    std::map<std::string, platform::LegacyCodec> codecs_;
    ConversionStream nameStream_;
    ConversionStream contentStream_;
    ConversionStream tagStream_;
    NameConverter names_;
    ContentConverter content_;
    DeferredCloser closer_;
    std::string path_; // the path of the folder the walk is in
    std::size_t done_ = 0;
    std::size_t found_ = 0;
    bool cancelled_ = false;
};

// Drops trailing slashes ("/" stays).
std::string TrimmedPath(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

FileStep ChooseFileStep(const FileTranslationRequest& request, std::string_view fileName) {
    const bool mp3TagOption = request.mp3TagV1 || request.mp3TagV2;
    if (request.entry && !(mp3TagOption && EndsWithMp3(fileName)))
        return FileStep::Content;
    if (request.mp3TagV1)
        return FileStep::Tag;
    return FileStep::None;
}

bool TranslatePath(FileTranslationRequest& request, const FileTranslationSettings& settings,
                   const FileTranslationRun& run) {
    if (request.path.empty() || settings.profiles == nullptr || request.profileIndex >= kProfileSlotCount) {
        return false;
    }
    const std::string path = TrimmedPath(request.path);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    struct stat target {};
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &target) != 0)
        return false; // a link to nothing names nothing to translate
    auto legacy = platform::LegacyCodec::Open(settings.legacyCodePage);
    if (!legacy)
        return false;

    const bool fileOption = request.name || request.entry || request.mp3TagV1 || request.mp3TagV2;
    if (!S_ISDIR(st.st_mode)) {
        if (!fileOption)
            return true;
        const auto slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        platform::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        Run translation(request, settings, run, *legacy);
        if (!dir.Valid()) {
            if (run.onFailure)
                run.onFailure(FileFailure{path, "cannot enter the containing folder: " + platform::ErrnoText(errno)});
            return true;
        }
        translation.TranslateFile(dir.Get(), folder, name, KindOfMode(st.st_mode));
        return true;
    }

    if (request.allFiles && !fileOption)
        request.allFiles = false;
    if (!request.allFiles && !request.allFolders && !request.allSubFolders && !request.selectedFolder)
        return false;
    Run translation(request, settings, run, *legacy);
    translation.TranslateFolder(path);
    return true;
}

} // namespace zelvano::files
