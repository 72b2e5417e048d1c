// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How long a string may be where the interface uses it, and how the "\n"-separated
// strings split into list items and popup titles. Lengths count UTF-16 code units;
// a cut never leaves half a surrogate pair.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvano::resources {

inline constexpr std::size_t kListStringLimit = 254;
inline constexpr std::size_t kMenuItemTextLimit = 126;
inline constexpr std::size_t kPopupTitlesLimit = 254;
inline constexpr std::size_t kPopupTitleLimit = 51;

// The first `limit` code units of `text`, less a high surrogate the cut would orphan.
std::u16string_view TruncateText(std::u16string_view text, std::size_t limit);

// The items of a combo box, list box or tab control: the first kListStringLimit
// units split at "\n", up to the end or the first empty piece (a blank item is a space).
std::vector<std::u16string> SplitListString(std::u16string_view text);

// A menu item's text: its first kMenuItemTextLimit units.
std::u16string MenuItemText(std::u16string_view text);

// Popup titles, one per popup in depth-first order: the first kPopupTitlesLimit units
// split at "\n" (empty pieces kept), each title cut to kPopupTitleLimit units.
std::vector<std::u16string> SplitPopupTitles(std::u16string_view text);

} // namespace zelvano::resources
