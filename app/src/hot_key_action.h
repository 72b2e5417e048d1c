// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The five hot-key slots and their names on the command line (zelvano --action NAME).

#include "zelvano/platform/hot_keys.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvano::app {

// Slot i is registered with the hot-key id kFirstHotKeyId + i.
enum class HotKeyAction : std::uint8_t { TopToBottom, BottomToTop, Auto, ShowHide, CopyIgnore };

using platform::kFirstHotKeyId;

inline constexpr std::array<std::string_view, 5> kHotKeyActionNames = {"top-to-bottom", "bottom-to-top", "auto",
                                                                       "show-hide", "copy-ignore"};

inline std::optional<HotKeyAction> HotKeyActionFromName(std::string_view name) {
    for (std::size_t slot = 0; slot < kHotKeyActionNames.size(); ++slot) {
        if (kHotKeyActionNames[slot] == name)
            return static_cast<HotKeyAction>(slot);
    }
    return std::nullopt;
}

inline std::optional<HotKeyAction> HotKeyActionFromId(int id) {
    if (id < kFirstHotKeyId || id >= kFirstHotKeyId + static_cast<int>(kHotKeyActionNames.size()))
        return std::nullopt;
    return static_cast<HotKeyAction>(id - kFirstHotKeyId);
}

} // namespace zelvano::app
