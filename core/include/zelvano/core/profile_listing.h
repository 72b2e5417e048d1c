// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text listing of one profile or of all ten, shown in the Profile Details window.

#include "zelvano/core/profile.h"

#include <array>
#include <string>

namespace zelvano::core {

inline constexpr std::size_t kAllProfilesChoice = 10;

enum class ListingView : std::uint32_t { Translation = 0, Ignore = 1, IgnoreText = 2, All = 3 };

// The interface-language words the listing shows.
struct ListingStrings {
    std::u16string translation = u"Translation"; // section heading, shown without a colon
    std::u16string ignore = u"Ignore";
    std::u16string ignoreText = u"Ignore text";
    std::u16string begin = u"Begin";
    std::u16string end = u"End";
    // The condition of a context row, shown after it: "(after: ...)", "(not after: ...)".
    std::u16string after = u"after";
    std::u16string notAfter = u"not after";
};

// Lines end with CR LF. `profileChoice` is a slot 0..9 or kAllProfilesChoice; slot names
// and language names are UTF-8. Rows and ignore texts are listed sorted; the profiles
// themselves are not reordered. Each direction lists its context rows after its plain
// rows, each with its condition.
std::u16string BuildProfileListing(const ProfileSet& profiles,
                                   const std::array<std::string, kProfileSlotCount>& slotNames,
                                   std::size_t profileChoice, ListingView view, const ListingStrings& strings);

} // namespace zelvano::core
