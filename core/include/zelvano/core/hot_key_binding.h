#pragma once
// A hot key as the settings keep it and the desktop registers it: a Windows virtual-key
// code and modifier bits.

#include <cstdint>

namespace zelvano {

// Modifier bits of a hot-key binding, as the hot-key registration takes them.
inline constexpr std::uint16_t kHotKeyAlt = 1;
inline constexpr std::uint16_t kHotKeyControl = 2;
inline constexpr std::uint16_t kHotKeyShift = 4;

// A Windows virtual-key code and its modifiers; both zero: not registered.
struct HotKeyBinding {
    std::uint16_t virtualKey = 0;
    std::uint16_t modifiers = 0;

    bool isSet() const { return virtualKey != 0 || modifiers != 0; }
    friend bool operator==(const HotKeyBinding&, const HotKeyBinding&) = default;
};

} // namespace zelvano
