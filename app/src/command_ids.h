// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ids of the main window's commands, menus, controls and windows, from the table of
// named ids (resources/strings/ids.txt). A command id is also the id of its menu text and
// status-bar prompt in the string tables.

#include "zelvano/core/profile.h"
#include "zelvano/resources/string_ids.h"

#include <cstddef>
#include <cstdint>

namespace zelvano::app::ids {

// The messages and menus, and the main window's controls and commands, by their names in
// the table; the other windows by theirs.
using namespace zelvano::ids;
using namespace zelvano::ids::main_window;
inline constexpr int kMainWindow = main_window::kWindow;
inline constexpr int kProfileDetailsWindow = profile_details::kWindow;
inline constexpr int kTranslateFilesWindow = translate_files::kWindow;
inline constexpr int kAboutWindow = about::kWindow;
inline constexpr int kOptionsWindow = options::kWindow;

// The command that makes profile slot `slot` (0..9) current.
constexpr std::uint16_t ProfileCommand(std::size_t slot) {
    return static_cast<std::uint16_t>(kFirstProfile + slot);
}
constexpr bool IsProfileCommand(std::uint16_t id) {
    return id >= kFirstProfile && id < kFirstProfile + core::kProfileSlotCount;
}

} // namespace zelvano::app::ids
