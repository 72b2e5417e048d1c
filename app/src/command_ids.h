// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numeric identifiers of the main window's commands, menus, controls and windows. A
// command id is also the id of its menu text and status-bar prompt in the string tables.

#include "zelvano/core/profile.h"
#include "zelvano/resources/string_ids.h"

#include <cstddef>
#include <cstdint>

namespace zelvano::app::ids {

// Windows and menus.
inline constexpr std::uint16_t kMainWindow = 100; // also the application title string and menu 100
inline constexpr std::uint16_t kStatusBarMenu = 220;
inline constexpr std::uint16_t kTrayMenu = 221;
inline constexpr std::uint16_t kPaneMenu = 222;
inline constexpr std::uint16_t kProfileDetailsWindow = 201;
inline constexpr std::uint16_t kTranslateFilesWindow = 202;
inline constexpr std::uint16_t kAboutWindow = 203;
inline constexpr std::uint16_t kOptionsWindow = 204;

// Controls of the main window.
inline constexpr std::uint16_t kTopPane = 1000;
inline constexpr std::uint16_t kBottomPane = 1001;
inline constexpr std::uint16_t kTopGroup = 1002;
inline constexpr std::uint16_t kBottomGroup = 1003;
inline constexpr std::uint16_t kSeparator = 1004;
inline constexpr std::uint16_t kStatusBar = 59393;
inline constexpr std::uint16_t kStatusTop = 32823;
inline constexpr std::uint16_t kStatusBottom = 32824;
inline constexpr std::uint16_t kStatusProfile = 32780;
inline constexpr std::uint16_t kStatusIdleText = 57345;

// Commands.
inline constexpr std::uint16_t kExit = 57665;
inline constexpr std::uint16_t kUndo = 57643;
inline constexpr std::uint16_t kRedo = 57644;
inline constexpr std::uint16_t kCut = 57635;
inline constexpr std::uint16_t kCopy = 57634;
inline constexpr std::uint16_t kPaste = 57637;
inline constexpr std::uint16_t kDelete = 57632;
inline constexpr std::uint16_t kDeleteAll = 57633;
inline constexpr std::uint16_t kSelectAll = 57642;
inline constexpr std::uint16_t kInsertIgnore = 32781;
inline constexpr std::uint16_t kRemoveIgnore = 32782;
inline constexpr std::uint16_t kCopyTopToBottom = 32783;
inline constexpr std::uint16_t kCopyBottomToTop = 32784;
inline constexpr std::uint16_t kProfileDetails = 32785;
inline constexpr std::uint16_t kTranslateFiles = 32786;
inline constexpr std::uint16_t kOptions = 32787;
inline constexpr std::uint16_t kTransliteration = 32788;
inline constexpr std::uint16_t kIgnore = 32789;
inline constexpr std::uint16_t kIgnoreText = 32800;
inline constexpr std::uint16_t kCopyIgnore = 32801;
inline constexpr std::uint16_t kFirstProfile = 32811; // 32811..32820: slots 0..9
inline constexpr std::uint16_t kShowWindow = 32821;
inline constexpr std::uint16_t kHideWindow = 32822;
inline constexpr std::uint16_t kAbout = 57664;

// The command that makes profile slot `slot` (0..9) current.
constexpr std::uint16_t ProfileCommand(std::size_t slot) {
    return static_cast<std::uint16_t>(kFirstProfile + slot);
}
constexpr bool IsProfileCommand(std::uint16_t id) {
    return id >= kFirstProfile && id < kFirstProfile + kProfileSlotCount;
}

// Messages.
using zelvano::ids::kErrorCaption;
inline constexpr std::uint16_t kResetQuestion = 62011;
inline constexpr std::uint16_t kAlreadyRunning = 62017;
inline constexpr std::uint16_t kSaveFailed = 62018;
inline constexpr std::uint16_t kRetry = 62019;
inline constexpr std::uint16_t kStoreUnavailable = 62020;

} // namespace zelvano::app::ids
