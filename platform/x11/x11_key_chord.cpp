// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_key_chord.h"

#include "zelvano/core/virtual_key_table.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace zelvano::platform {
namespace {

struct KeysymRow {
    std::uint16_t code;
    std::uint32_t keysym;
};

#define ZELVANO_KEYSYM_ROW(code, x11, qt) KeysymRow{code, x11},
constexpr KeysymRow kKeysyms[] = {ZELVANO_NAMED_VIRTUAL_KEYS(ZELVANO_KEYSYM_ROW)
                                      ZELVANO_KEYPAD_VIRTUAL_KEYS(ZELVANO_KEYSYM_ROW)};
#undef ZELVANO_KEYSYM_ROW

} // namespace

std::optional<std::uint32_t> X11KeysymFromVirtualKey(std::uint16_t vk) {
    // Letters are registered as their lower-case symbols: that is what the keyboard map
    // lists first, and Shift is a modifier of the binding, not part of the key.
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= core::kFirstKeypadDigit && vk < core::kFirstKeypadDigit + 10)
        return XK_KP_0 + (vk - core::kFirstKeypadDigit);
    if (vk >= core::kFirstFunctionKey && vk < core::kFirstFunctionKey + core::kFunctionKeyCount)
        return XK_F1 + (vk - core::kFirstFunctionKey);
    for (const KeysymRow& row : kKeysyms) {
        if (row.code == vk) {
            if (row.keysym == XCB_NO_SYMBOL)
                return std::nullopt;
            return row.keysym;
        }
    }
    return std::nullopt;
}

std::optional<X11KeyChord> X11ChordFromHotKey(const core::HotKeyBinding& chord) {
    const auto keysym = X11KeysymFromVirtualKey(chord.virtualKey);
    if (!keysym)
        return std::nullopt;
    X11KeyChord x11{*keysym, 0};
    if (chord.modifiers & core::kHotKeyAlt)
        x11.modifiers |= kX11Mod1Mask;
    if (chord.modifiers & core::kHotKeyControl)
        x11.modifiers |= kX11ControlMask;
    if (chord.modifiers & core::kHotKeyShift)
        x11.modifiers |= kX11ShiftMask;
    if (chord.modifiers & core::kHotKeyWin)
        x11.modifiers |= kX11Mod4Mask;
    return x11;
}

} // namespace zelvano::platform
