// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The library of standard transliterations installed with the program: profile files
// (ID.ini, Cyrillic on top) and index.txt, one line per standard with its fields
// separated by TABs, in the order of StandardEntry.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvano::storage {

struct StandardEntry {
    std::string id;
    std::string language;
    std::string name;
    std::string year;
    bool reversible = false;
    std::string description;
    std::string source;
};

// The installed standards folder: the one ZELVANO_STANDARDS names, else
// ../share/zelvano/standards beside the running program, else zelvano/standards in the
// first folder of XDG_DATA_DIRS that holds it. Empty when none exists.
std::filesystem::path StandardsFolder();

// The standards listed in `folder`'s index.txt; lines that do not hold all seven fields
// are left out. Empty when there is no index.
std::vector<StandardEntry> ReadStandardsIndex(const std::filesystem::path& folder);

std::optional<StandardEntry> FindStandard(const std::vector<StandardEntry>& standards, std::string_view id);

// The profile file of a standard: ID.ini in the folder.
std::filesystem::path StandardProfilePath(const std::filesystem::path& folder, std::string_view id);

} // namespace zelvano::storage
