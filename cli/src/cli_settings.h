// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the command-line tool converts with: the ten profiles, their slot names, the
// conversion switches and the interface words of listings.

#include "zelvano/core/engine.h"
#include "zelvano/core/profile_listing.h"
#include "zelvano/storage/settings.h"

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace zelvano::cli {

struct CliSettings {
    core::ProfileSet profiles;
    std::array<std::string, core::kProfileSlotCount> slotNames;
    core::ConversionSwitches switches;
    core::Direction autoDirection = core::Direction::TopToBottom;
    core::ListingStrings listingStrings;
    storage::LanguageId interfaceLanguage = storage::kDefaultLanguage;
    bool fromStore = false; // false: the built-in profiles and default settings
};

// The built-in profiles and the default switches.
CliSettings DefaultCliSettings();

// The settings the tool works with: the user's settings store (platform::UserRegistryPath)
// read without changing it. Without a store, or with a store of another version, the
// defaults serve and one line on `err` says so (for a missing store, only when `verbose`).
CliSettings LoadCliSettings(std::ostream& err, bool verbose);

// A slot by its name as stored (case-sensitive) or by its number 1 to 10.
std::optional<std::size_t> FindProfileSlot(const CliSettings& settings, std::string_view nameOrNumber);

} // namespace zelvano::cli
