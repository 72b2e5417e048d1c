// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Translate Files path history: the last six paths translated, oldest first, kept in
// the "Path" key of the application key of the settings store.
//
//   "EntryCount"  DWORD   number of entries written
//   "Entry0"...   REG_SZ  the entries by their position
//
// A load reads the entries from the last one back, so each load reverses the order of the
// list as it was saved.

#include "zelvano/platform/registry_store.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvano::ui {

class PathHistory {
public:
    static constexpr std::size_t kMaxEntries = 6;
    static constexpr std::size_t kMaxCharacters = 255;

    const std::vector<std::string>& Entries() const { return entries_; }

    // Drops the oldest entry when the list is full, then adds `path` (cut to 255
    // characters) at the end, removing an entry equal to it in any letter case. Answers the
    // entry added, or nothing for an empty path.
    std::optional<std::string> Add(std::string_view path);

    // Reads the list from the store. False, and the list unchanged, when there is no "Path"
    // key or its "EntryCount" is missing or not a DWORD. Entries that are missing, empty,
    // too long or not strings are skipped.
    bool Load(const platform::RegistryStore& store);
    // Replaces the "Path" key with the list, in one transaction. False when nothing could be
    // written.
    bool Save(platform::RegistryStore& store) const;

private:
    std::vector<std::string> entries_;
};

// `text` cut to its first `characters` UTF-8 characters.
std::string CutToCharacters(std::string_view text, std::size_t characters);

} // namespace zelvano::ui
