// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rewriting a file so that a process killed at any moment leaves the original file or the
// complete new one: the content goes to a temporary file in the same folder, which is then
// renamed over the original, keeping the original's permissions.

#include <filesystem>
#include <string_view>

namespace zelvano::platform {

// Who may read the file written.
enum class FileAccess {
    AsBefore, // an existing file keeps its permissions; a new one gets the umask's
    Private,  // the program's own files (settings, pane texts): the user only, 0600
};

// Writes `bytes` as the whole content of `path`. False (and the original untouched) when
// anything fails. A symbolic link at `path` is replaced by a file, never written through;
// a folder, a device, a pipe or a socket at `path` is left alone and gives false.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, FileAccess access = FileAccess::AsBefore);

} // namespace zelvano::platform
