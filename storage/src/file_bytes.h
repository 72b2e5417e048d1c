// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file reads for the storage readers.

#include <filesystem>
#include <optional>
#include <string>

namespace zelvano::storage {

// The bytes of a regular file; nothing when it cannot be opened or is not a regular file
// (a folder, a pipe: never waited on).
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path);

// Removes a file (never a folder); true when it is gone.
bool RemoveFile(const std::filesystem::path& path);

} // namespace zelvano::storage
