// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A hot key as the settings keep it and the desktop registers it: a Windows virtual-key
// code and modifier bits.

#include <cstdint>

namespace zelvano::core {

// Modifier bits of a hot-key binding, as the hot-key registration takes them.
inline constexpr std::uint16_t kHotKeyAlt = 1;
inline constexpr std::uint16_t kHotKeyControl = 2;
inline constexpr std::uint16_t kHotKeyShift = 4;
inline constexpr std::uint16_t kHotKeyWin = 8; // the Super (logo) key

// A Windows virtual-key code and its modifiers; both zero: not registered.
struct HotKeyBinding {
    std::uint16_t virtualKey = 0;
    std::uint16_t modifiers = 0;

    bool IsSet() const { return virtualKey != 0 || modifiers != 0; }
    friend bool operator==(const HotKeyBinding&, const HotKeyBinding&) = default;
};

// Whether a binding may be taken for the whole desktop. A key held with Ctrl, Alt or Super
// types nothing anywhere; a key without them (Esc, a letter, Shift and a letter) would be
// taken from every program, so only F1 to F12 may stand alone.
constexpr bool IsSystemWideChord(const HotKeyBinding& chord) {
    if (chord.virtualKey == 0)
        return false;
    if ((chord.modifiers & (kHotKeyAlt | kHotKeyControl | kHotKeyWin)) != 0)
        return true;
    return chord.virtualKey >= 0x70 && chord.virtualKey <= 0x7B; // VK_F1 .. VK_F12
}

} // namespace zelvano::core
