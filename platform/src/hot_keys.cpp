// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/hot_keys.h"

#include <X11/keysym.h>

namespace zelvano::platform {

std::optional<std::uint32_t> X11KeysymFromVirtualKey(std::uint16_t vk) {
    // Letters are registered as their lower-case symbols: that is what the keyboard map
    // lists first, and Shift is a modifier of the binding, not part of the key.
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= 0x60 && vk <= 0x69) // VK_NUMPAD0..9
        return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) // VK_F1..F24
        return XK_F1 + (vk - 0x70);
    struct Entry {
        std::uint16_t vk;
        std::uint32_t keysym;
    };
    static constexpr Entry kTable[] = {
        {0x08, XK_BackSpace},    {0x09, XK_Tab},        {0x0C, XK_Clear},        {0x0D, XK_Return},
        {0x13, XK_Pause},        {0x1B, XK_Escape},     {0x20, XK_space},        {0x21, XK_Prior},
        {0x22, XK_Next},         {0x23, XK_End},        {0x24, XK_Home},         {0x25, XK_Left},
        {0x26, XK_Up},           {0x27, XK_Right},      {0x28, XK_Down},         {0x2C, XK_Print},
        {0x2D, XK_Insert},       {0x2E, XK_Delete},     {0x2F, XK_Help},         {0x5D, XK_Menu},
        {0x6A, XK_KP_Multiply},  {0x6B, XK_KP_Add},     {0x6C, XK_KP_Separator}, {0x6D, XK_KP_Subtract},
        {0x6E, XK_KP_Decimal},   {0x6F, XK_KP_Divide},  {0x91, XK_Scroll_Lock},  {0xBA, XK_semicolon},
        {0xBB, XK_equal},        {0xBC, XK_comma},      {0xBD, XK_minus},        {0xBE, XK_period},
        {0xBF, XK_slash},        {0xC0, XK_grave},      {0xDB, XK_bracketleft},  {0xDC, XK_backslash},
        {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
    };
    for (const Entry& entry : kTable) {
        if (entry.vk == vk)
            return entry.keysym;
    }
    return std::nullopt;
}

std::optional<X11KeyChord> X11ChordFromHotKey(const HotKeyBinding& chord) {
    const auto keysym = X11KeysymFromVirtualKey(chord.virtualKey);
    if (!keysym)
        return std::nullopt;
    X11KeyChord x11{*keysym, 0};
    if (chord.modifiers & kHotKeyAlt)
        x11.modifiers |= kX11Mod1Mask;
    if (chord.modifiers & kHotKeyControl)
        x11.modifiers |= kX11ControlMask;
    if (chord.modifiers & kHotKeyShift)
        x11.modifiers |= kX11ShiftMask;
    if (chord.modifiers & kHotKeyWin)
        x11.modifiers |= kX11Mod4Mask;
    return x11;
}

std::array<bool, kHotKeySlotCount>
HotKeyService::RegisterAll(const std::array<HotKeyBinding, kHotKeySlotCount>& chords) {
    chords_ = chords;
    for (int slot = 0; slot < kHotKeySlotCount; ++slot)
        Unregister(kFirstHotKeyId + slot);
    std::array<bool, kHotKeySlotCount> registered{};
    if (suspended_)
        return registered;
    for (int slot = 0; slot < kHotKeySlotCount; ++slot) {
        // Settings written by another version may still hold a bare key (Esc, a letter):
        // taking it would take it from every program on the desktop.
        const HotKeyBinding& chord = chords[static_cast<std::size_t>(slot)];
        if (IsSystemWideChord(chord))
            registered[static_cast<std::size_t>(slot)] = Register(kFirstHotKeyId + slot, chord);
    }
    return registered;
}

void HotKeyService::SetSuspended(bool suspended) {
    if (suspended == suspended_)
        return;
    if (suspended) {
        suspended_ = true;
        for (int slot = 0; slot < kHotKeySlotCount; ++slot)
            Unregister(kFirstHotKeyId + slot);
    } else {
        suspended_ = false;
        RegisterAll(chords_);
    }
}

} // namespace zelvano::platform
