// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built-in defaults of the ten profile slots: names, language names, translation
// tables, markers and ignore texts. Constant data; resets copy from here.

#include "zelvano/core/profile.h"

#include <string_view>

namespace zelvano::core {

// The built-in profile of `slot` (0..9); throws std::out_of_range for any other slot.
const Profile& BuiltinProfile(std::size_t slot);
// The default slot name ("Standard", "Fonetic", ...).
std::string_view BuiltinProfileName(std::size_t slot);
// All ten built-in profiles with slot 0 current.
ProfileSet BuiltinProfileSet();

// The marker every built-in profile uses for all four positions.
inline constexpr std::u16string_view kDefaultMarker = u"**";

} // namespace zelvano::core
