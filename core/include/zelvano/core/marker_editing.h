// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four text operations behind "Insert ignore symbols" and "Remove ignore symbols".
// Each reads and writes only the begin and end markers of the given side, and each
// treats its text as ending at the first U+0000.

#include "zelvano/core/profile.h"

#include <string>
#include <string_view>

namespace zelvano::core {

// Fences runs of the side's own letters (with the neutral characters between and after
// them) by the side's markers; passages already fenced keep their markers.
std::u16string InsertIgnoreMarkers(std::u16string_view text, PaneSide side, const Profile& profile);
// Removes the markers of every fenced passage and keeps its text.
std::u16string RemoveIgnoreMarkers(std::u16string_view text, PaneSide side, const Profile& profile);
// Appends the begin marker when the end of the text is outside a passage, else the end marker.
std::u16string ToggleIgnoreMarker(std::u16string_view text, PaneSide side, const Profile& profile);
// Removes the last marker that lies wholly inside the text.
std::u16string RemoveLastIgnoreMarker(std::u16string_view text, PaneSide side, const Profile& profile);

} // namespace zelvano::core
