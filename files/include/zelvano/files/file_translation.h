// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File translation: converts, with one profile and one direction, the names of files and
// folders, the text contents of files and the ID3v1 tags of MP3 files, for one file or a
// folder tree.
//
// Everything works on full paths and directory descriptors; the process's working
// directory is never changed, so a run may go on a worker thread. A folder is listed
// completely before anything in it is renamed, and a subfolder gets its new name only after
// its own contents were processed. Contents are rewritten through a temporary file in the
// same folder that replaces the original in one rename (keeping its permissions, owner where
// allowed, and extended attributes), so an interrupted run leaves every file either untouched
// or completely converted; a file whose text does not change is not rewritten at all. A file
// is converted whole, in the one encoding read from all of it, or not at all: a binary file, or
// one whose bytes fit no single encoding, is left as it is and reported. No item is
// ever renamed onto another, and symbolic links are renamed but never followed or written
// through.

#include "zelvano/core/engine.h"
#include "zelvano/core/profile.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace zelvano::files {

// The options of one run, as the Translate Files dialog fills them.
struct FileTranslationRequest {
    std::string path;             // the file or folder to translate
    std::size_t profileIndex = 0; // slot 0..9 of the live profile set
    bool applyIgnore = false;     // "Use Ignore": `useIgnore` for names and contents
    // Folder options.
    bool selectedFolder = false; // rename the selected folder itself
    bool allFiles = false;       // process the folder's files
    bool allFolders = false;     // rename the subfolders met
    bool allSubFolders = false;  // descend into subfolders
    // File options.
    bool name = false;     // rename files
    bool entry = false;    // convert text contents
    bool mp3TagV1 = false; // convert ID3v1 tags
    bool mp3TagV2 = false; // convert ID3v2 tags (with mp3TagV1 set too, both tags in one rewrite)
    core::Direction direction = core::Direction::TopToBottom;
    std::string prefix; // put before every new name
    std::string suffix; // put after the converted part of every new name, before its extension
};

// What a run converts with, supplied by the caller from the program's settings.
struct FileTranslationSettings {
    const core::ProfileSet* profiles = nullptr;
    core::ConversionSwitches switches; // the current switches; tags use them unchanged
    std::string legacyCodePage;  // for 8-bit data that is not valid UTF-8
    // Tell the code page of each file's 8-bit contents, and of its tags, from their text;
    // `legacyCodePage` stays for text too short or unclear to tell, and for names. When
    // false, `legacyCodePage` serves for everything.
    bool detectCodePage = true;
};

enum class FileChangeKind { Rename, ContentRewrite, TagRewrite };

// One change a run made, or, in a dry run, would make.
struct FileChange {
    FileChangeKind kind;
    std::string path;    // the item's full path before the change
    std::string newPath; // for a rename: the full path after it
    // For a content or tag rewrite of 8-bit text that is not UTF-8: the code page it is read
    // and written in.
    std::string codePage;
};

// Where the content a rewrite replaces is kept instead of being deleted: a name not yet taken
// in a folder on the file's own file system.
struct KeptContentPlace {
    int folderFd = -1;
    std::string name;
};

// The item a change of a real run is about to be made to.
struct ChangeSite {
    int folderFd = -1;     // the folder holding the item
    std::string_view name; // the item's name in it
    // A rewrite: the file, open, and as it was when it was read.
    int fd = -1;
    const struct stat* original = nullptr;
    // A rewrite through a new file (not in place): the new content, complete.
    int replacementFd = -1;
    // Set by `beforeChange` for a rewrite through a new file: the replaced content is kept
    // there. When it cannot be, the change is not made.
    std::optional<KeptContentPlace> keep;
};

struct FileFailure {
    std::string path;
    std::string reason;
};

// How one run reports and is steered. Every member is optional.
struct FileTranslationRun {
    bool dryRun = false; // compute every change, touch nothing
    std::function<void(std::size_t done, std::size_t found)> onProgress;
    std::function<void(const FileChange&)> onChange;
    std::function<void(const FileFailure&)> onFailure;
    // Asked between items; once true, the run stops before the next item.
    std::function<bool()> isCancelled;
    // Told the full path of each item as its turn comes.
    std::function<void(const std::string& path)> onItem;
    // Asked just before each change of a real run is made. A reason leaves the item as it is
    // and is reported as its failure; nothing lets the change go ahead. A change let go
    // ahead ends in `onChange`, or in `onFailure` when it could not be made.
    std::function<std::optional<std::string>(const FileChange&, ChangeSite&)> beforeChange;
};

// Runs the request. Answers false ("Cannot translate") for an empty or missing path, a
// profile slot out of range, an unknown legacy code page, or a folder without a folder
// option that applies; otherwise true, whatever became of the single items (each failure
// goes to `onFailure`). Clears `allFiles` when it is set on a folder without a file option.
bool TranslatePath(FileTranslationRequest& request, const FileTranslationSettings& settings,
                   const FileTranslationRun& run = {});

// Which step a processed file gets.
enum class FileStep { None, Content, Tag };

// The content step when `entry` is set, unless an MP3 tag option is set and the name ends
// in ".mp3" (any case); otherwise the tag step when `mp3TagV1` is set.
FileStep ChooseFileStep(const FileTranslationRequest& request, std::string_view fileName);

} // namespace zelvano::files
