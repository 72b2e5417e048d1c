// SPDX-License-Identifier: GPL-3.0-or-later
// The table from stored bindings to X11 keys.
#include "x11_key_chord.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace zelvano::platform {
namespace {

TEST(HotKeyTable, MapsVirtualKeysAndModifiers) {
    struct Case {
        core::HotKeyBinding chord;
        std::optional<X11KeyChord> expected;
    };
    const Case cases[] = {
        {{'X', core::kHotKeyControl | core::kHotKeyShift}, X11KeyChord{XK_x, kX11ControlMask | kX11ShiftMask}},
        {{'A', core::kHotKeyAlt}, X11KeyChord{XK_a, kX11Mod1Mask}},
        {{'Q', core::kHotKeyWin | core::kHotKeyShift}, X11KeyChord{XK_q, kX11Mod4Mask | kX11ShiftMask}},
        {{'Z', core::kHotKeyAlt | core::kHotKeyControl | core::kHotKeyShift},
         X11KeyChord{XK_z, kX11Mod1Mask | kX11ControlMask | kX11ShiftMask}},
        {{'0', core::kHotKeyControl}, X11KeyChord{XK_0, kX11ControlMask}},
        {{'9', 0}, X11KeyChord{XK_9, 0}},
        {{0x70, 0}, X11KeyChord{XK_F1, 0}},   // VK_F1
        {{0x87, 0}, X11KeyChord{XK_F24, 0}},  // VK_F24
        {{0x60, 0}, X11KeyChord{XK_KP_0, 0}}, // VK_NUMPAD0
        {{'a', 0}, X11KeyChord{XK_KP_1, 0}},  // 0x61 is VK_NUMPAD1, not a letter
        {{0x6F, 0}, X11KeyChord{XK_KP_Divide, 0}},
        {{0x20, core::kHotKeyControl}, X11KeyChord{XK_space, kX11ControlMask}},
        {{0x2E, 0}, X11KeyChord{XK_Delete, 0}},
        {{0x25, 0}, X11KeyChord{XK_Left, 0}},
        {{0x28, 0}, X11KeyChord{XK_Down, 0}},
        {{0xC0, core::kHotKeyControl}, X11KeyChord{XK_grave, kX11ControlMask}},
        {{0xDE, 0}, X11KeyChord{XK_apostrophe, 0}},
        {{0xBA, 0}, X11KeyChord{XK_semicolon, 0}},
        {{0x6C, 0}, X11KeyChord{XK_KP_Separator, 0}},
        {{0x91, core::kHotKeyAlt}, X11KeyChord{XK_Scroll_Lock, kX11Mod1Mask}},
        // Codes without an X11 key: nothing, so the slot stays unregistered.
        {{0, core::kHotKeyControl}, std::nullopt},
        {{0x10, 0}, std::nullopt}, // VK_SHIFT alone
        {{0x5B, 0}, std::nullopt}, // VK_LWIN
        {{0xFF, 0}, std::nullopt},
        // Keys the hot-key field takes that are not grabbed on X11.
        {{0x14, core::kHotKeyControl}, std::nullopt}, // VK_CAPITAL
        {{0xAF, core::kHotKeyControl}, std::nullopt}, // VK_VOLUME_UP
    };
    for (const Case& c : cases) {
        EXPECT_EQ(X11ChordFromHotKey(c.chord), c.expected)
            << "vk " << c.chord.virtualKey << " modifiers " << c.chord.modifiers;
    }
}

} // namespace
} // namespace zelvano::platform
