// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A hot-key binding in X11 terms: the key symbol and the core modifier masks a grab takes.
// The desktop portal names keys by the same symbols (XKB keeps X11's).

#include "zelvano/core/hot_key_binding.h"

#include <cstdint>
#include <optional>

namespace zelvano::platform {

// X11 core modifier masks.
inline constexpr std::uint16_t kX11ShiftMask = 1 << 0;
inline constexpr std::uint16_t kX11ControlMask = 1 << 2;
inline constexpr std::uint16_t kX11Mod1Mask = 1 << 3; // Alt
inline constexpr std::uint16_t kX11Mod4Mask = 1 << 6; // Super

// The X11 form of a binding: a key symbol and core modifier masks.
struct X11KeyChord {
    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0;

    friend bool operator==(const X11KeyChord&, const X11KeyChord&) = default;
};

// The key symbol of a virtual-key code, or nothing for a code without an X11 key.
std::optional<std::uint32_t> X11KeysymFromVirtualKey(std::uint16_t virtualKey);
// A whole binding; nothing when its key has no X11 key symbol.
std::optional<X11KeyChord> X11ChordFromHotKey(const core::HotKeyBinding& chord);

} // namespace zelvano::platform
