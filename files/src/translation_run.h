// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of TranslatePath: the walk over a folder tree (tree_walk.cpp) and what is done to
// each item met (item_content.cpp, item_tags.cpp, item_renames.cpp), with the checks by which
// a dry run plans its changes as the real run would make them (dry_run_plan.cpp).

#include "content_conversion.h"
#include "deferred_closer.h"
#include "zelvano/files/file_translation.h"
#include "zelvano/files/item_names.h"
#include "zelvano/platform/code_page_detection.h"
#include "zelvano/platform/diagnostics.h"
#include "zelvano/platform/legacy_codepage.h"
#include "zelvano/platform/posix_io.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace zelvano::files {

inline constexpr const char* kNewContentWriteFailed = "cannot write the new content";

inline std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// A link to a folder counts as a folder item (renamed with the folders, never entered); any
// other link as a file item (renamed with the files, never written through).
enum class EntryKind { File, Folder, Link, FolderLink, Other };

inline EntryKind KindOfMode(mode_t mode) {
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
inline constexpr std::size_t kMaxOpenFolders = 32;

// The code page of a file's contents is told from its start.
inline constexpr off_t kDetectionSample = off_t{64} << 10;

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

// The state of one run, and its steps. Every failure goes to the run's onFailure and the walk
// goes on; every change is asked for (beforeChange) before it is made.
class TranslationRun {
public:
    TranslationRun(const FileTranslationRequest& request, const FileTranslationSettings& settings,
                   const FileTranslationRun& run, platform::LegacyCodec& legacy)
        : request_(request), run_(run), legacy_(legacy), detect_(settings.detectCodePage),
          nameStream_(settings.profiles->profiles[request.profileIndex], request.direction,
                      WithIgnore(settings.switches, request.applyIgnore)),
          contentStream_(settings.profiles->profiles[request.profileIndex], request.direction,
                         WithIgnore(settings.switches, request.applyIgnore)),
          tagStream_(settings.profiles->profiles[request.profileIndex], request.direction, settings.switches),
          names_(nameStream_, legacy_, request.prefix, request.suffix), content_(contentStream_, legacy_) {}

    // One file named by the request's path.
    void TranslateFile(int dirFd, const std::string& folderPath, const std::string& name, EntryKind kind);
    // The folder named by the request's path, and then the folder itself when it is selected.
    void TranslateFolder(const std::string& path);

private:
    static core::ConversionSwitches WithIgnore(core::ConversionSwitches switches, bool useIgnore) {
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

    // ---- Code pages (item_content.cpp)

    // The codec of a code page, opened once a run; the run's own when it cannot be opened.
    platform::LegacyCodec& Codec(const std::string& codePage);
    // The code page of 8-bit `text` read from one file (its `what`): detected, or the run's.
    std::string CodePageOf(std::string_view text, const std::string& path, const char* what);
    static std::string CannotHold(const std::string& codePage, std::size_t count);

    // ---- The walk (tree_walk.cpp)

    // Lists the whole folder before anything in it changes, so no entry is met twice.
    std::optional<std::vector<Entry>> List(int dirFd, const std::string& path);
    // Depth first with an explicit stack, so the depth of a tree costs neither the call stack
    // nor more than kMaxOpenFolders descriptors. A subfolder is renamed once the walk is back
    // from it; a folder whose listing cannot be read, or that cannot be entered or returned
    // to, is reported and the rest of the walk goes on.
    void WalkTree(platform::UniqueFd root, const std::string& rootPath);
    // Lists a folder and puts it on the stack; false when it cannot be listed.
    bool EnterFolder(std::vector<Frame>& stack, platform::UniqueFd fd);
    // Leaves the deepest folder: its parent, opened again when it had been closed, goes on
    // with the entry after it. A parent that cannot be opened again, or that is no longer the
    // folder it was, is reported with everything in it not yet reached.
    void LeaveFolder(std::vector<Frame>& stack);
    // Does what is left of the current entry once the walk is back from it or has passed it.
    void FinishEntry(Frame& frame);

    // ---- Item actions (item_content.cpp, item_tags.cpp, item_renames.cpp)

    void ProcessFile(Folder& folder, const std::string& name, EntryKind kind);
    void ConvertFileContent(Folder& folder, const std::string& name);
    // The code page of all the 8-bit text of the file's tags together: each title or name
    // alone is too short to tell.
    TagCodePage TagCodePageOf(const std::string& path, int file, const struct stat& st, bool tagV2);
    void RewriteContent(Folder& folder, const std::string& path, const std::string& name, platform::UniqueFd& file,
                        const struct stat& st);
    // Converts the ID3v2 tag at the start of the file (and with MP3TagV1 its ID3v1 tag) into
    // a replacement file that keeps every byte after the tag. True when the file was, or in a
    // dry run would be, rewritten or failed; false when its ID3v2 tag does not change.
    bool RewriteId3v2Tag(Folder& folder, const std::string& path, const std::string& name, platform::UniqueFd& file,
                         const struct stat& st, const TagCodePage& tags);
    // Appends bytes `from` to `to` of `source` to `target`; the kernel copies (or shares the
    // blocks) where it can.
    static bool CopyRange(int source, off_t from, off_t to, int target, std::string& error);
    void RewriteTag(Folder& folder, const std::string& path, const std::string& name, int file, const struct stat& st,
                    const TagCodePage& tags);
    void RenameItem(Folder& folder, const std::string& name, bool isFolder);
    static std::string RenameFailure(const std::string& newName, int error);
    void RenameSelectedFolder(const std::string& typed);

    // ---- Dry-run planning (dry_run_plan.cpp)

    // What the rename of a dry run would meet in the folder.
    static int CheckPlannedRename(const Folder& folder, const std::string& newName);
    // Whether this user may make a new item in the folder (a replacement file, or an item
    // under its new name): 0, or the errno that says why not.
    static int CannotCreateIn(const Folder& folder);
    // A dry run's rewrite: listed when its replacement file could be made in the folder.
    void PlanRewrite(const Folder& folder, FileChangeKind kind, const std::string& path, const std::string& codePage);

    const FileTranslationRequest& request_;
    const FileTranslationRun& run_;
    platform::LegacyCodec& legacy_;
    bool detect_;
    platform::CodePageDetector detector_;
    std::map<std::string, platform::LegacyCodec> codecs_;
    core::ConversionStream nameStream_;
    core::ConversionStream contentStream_;
    core::ConversionStream tagStream_;
    NameConverter names_;
    ContentConverter content_;
    DeferredCloser closer_;
    std::string path_; // the path of the folder the walk is in
    std::size_t done_ = 0;
    std::size_t found_ = 0;
    bool cancelled_ = false;
};

} // namespace zelvano::files
