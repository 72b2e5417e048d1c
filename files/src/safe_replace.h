// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two file-system moves of a run that must never lose an item: giving an item a new
// name without replacing another, and putting new content in place of a file in one step.

#include "zelvano/files/file_translation.h"
#include "zelvano/platform/posix_io.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace zelvano::files {

// "what: " and the system's words for `error`.
std::string ErrorText(const char* what, int error);
// Writes all of `bytes` to `fd`, going on after an interruption; on a failure sets `error`
// to ErrorText(`what`, errno) and answers false.
bool WriteAll(int fd, std::string_view bytes, const char* what, std::string& error);

// How a rename keeps off an existing name, best first: the kernel's RENAME_NOREPLACE; for a
// file, a hard link under the new name (which fails when the name is taken) and the removal
// of the old one; a check for the name just before an ordinary rename. Each falls back to the
// next where the file system does not support it.
enum class RenameMethod { NoReplaceFlag, HardLink, CheckThenRename };

// Renames `from` to `to` in the folder `dirFd`; never replaces an existing `to`, on any
// file system. Returns 0 or the errno of the failure (EEXIST when `to` is taken). `method`
// is where to start (tests start further down).
int RenameNoReplace(int dirFd, const std::string& from, const std::string& to, bool isFolder,
                    RenameMethod method = RenameMethod::NoReplaceFlag);

// A name for a temporary file of this process (".zelvano-PID-N.tmp"): hidden, recognisable,
// unique within the process.
std::string TemporaryName();

// The process that made the temporary file named `name` (".zelvano-PID-N.tmp"); nothing
// for any other name. Such a file is this program's, never an item of a run.
std::optional<pid_t> TemporaryFileOwner(std::string_view name);

// Removes the temporary file `name` in `dirFd` when the process that made it is gone (it
// was killed before it could put the file in place or remove it) and it is a file of ours;
// true when it was removed.
bool RemoveStaleTemporaryFile(int dirFd, const std::string& name, pid_t owner);

// How the new content takes the file's place, best first: the kernel exchanges the two
// names in one step, and the file that was exchanged out is checked to be the one that was
// read (if not, the exchange is undone); or, where the file system cannot exchange, the name
// is checked to still hold the file that was read just before an ordinary rename.
enum class SwapMethod { Exchange, CheckThenRename };

// The new content of one file, written to a temporary file in the file's own folder. Until
// `Replace` succeeds the original is untouched; a replacement file that is never put in place
// is removed (an unnamed one never shows up in the folder at all).
class ReplacementFile {
public:
    // `mayBeUnnamed` false: a named temporary file from the start, as on file systems without
    // unnamed ones.
    static std::optional<ReplacementFile> Create(int dirFd, std::string& error, bool mayBeUnnamed = true);
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ~ReplacementFile();

    int Fd() const { return fd_.Get(); }
    // Empties the file to start the content again.
    bool Restart(std::string& error);
    // Gives the new content the original's permissions, extended attributes (access control
    // lists among them) and owner, as far as allowed, and puts it in place of `name`, which is
    // open as `originalFd` and was `original` when it was read. `folderSetsGroup`: the folder
    // is set-group-id, so new files in it take its group instead of ours. When `name` no
    // longer holds that file as it was read (another program saved it meanwhile), nothing is
    // replaced and the answer is false: another program's save is never overwritten.
    // With `keep`, the replaced content ends up there instead of being deleted; when it
    // cannot, nothing is replaced either. A failed Replace leaves nothing at `keep`.
    bool Replace(const std::string& name, int originalFd, const struct stat& original, bool folderSetsGroup,
                 std::string& error, SwapMethod method = SwapMethod::Exchange, const KeptContentPlace* keep = nullptr);

private:
    ReplacementFile(int dirFd, platform::UniqueFd fd, std::string name)
        : dirFd_(dirFd), fd_(std::move(fd)), name_(std::move(name)) {}
    bool GiveName(std::string& error);
    bool Swap(const std::string& name, const struct stat& original, SwapMethod method, std::string& error);
    bool SwapKeeping(const std::string& name, int originalFd, const struct stat& original, SwapMethod method,
                     const KeptContentPlace& keep, std::string& error);
    bool LinkOriginal(int originalFd, const std::string& name, const KeptContentPlace& keep, std::string& error);

    int dirFd_;
    platform::UniqueFd fd_;
    std::string name_; // empty while the file has no name in the folder
};

} // namespace zelvano::files
