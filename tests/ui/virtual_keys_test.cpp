// SPDX-License-Identifier: GPL-3.0-or-later
// The table between Windows virtual-key codes and Qt keys, and the modifier mask.

#include "zelvano/ui/virtual_keys.h"

#include <gtest/gtest.h>

namespace zelvano::ui {
namespace {

using storage::HotKeyBinding;
using storage::kHotKeyAlt;
using storage::kHotKeyControl;
using storage::kHotKeyShift;

TEST(VirtualKeys, KeysAndTheirCodes) {
    struct Case {
        Qt::Key key;
        bool keypad;
        std::uint16_t code;
        bool impliesShift;
    };
    const Case cases[] = {
        {Qt::Key_A, false, 'A', false},
        {Qt::Key_Q, false, 'Q', false},
        {Qt::Key_Z, false, 'Z', false},
        {Qt::Key_0, false, '0', false},
        {Qt::Key_9, false, '9', false},
        {Qt::Key_F1, false, 0x70, false},
        {Qt::Key_F12, false, 0x7B, false},
        {Qt::Key_F24, false, 0x87, false},
        {Qt::Key_0, true, 0x60, false},
        {Qt::Key_9, true, 0x69, false},
        {Qt::Key_Asterisk, true, 0x6A, false},
        {Qt::Key_Plus, true, 0x6B, false},
        {Qt::Key_Minus, true, 0x6D, false},
        {Qt::Key_Period, true, 0x6E, false},
        {Qt::Key_Slash, true, 0x6F, false},
        {Qt::Key_Enter, true, 0x0D, false},
        {Qt::Key_Return, false, 0x0D, false},
        {Qt::Key_Space, false, 0x20, false},
        {Qt::Key_Escape, false, 0x1B, false},
        {Qt::Key_Backspace, false, 0x08, false},
        {Qt::Key_Tab, false, 0x09, false},
        {Qt::Key_Backtab, false, 0x09, true},
        {Qt::Key_Delete, false, 0x2E, false},
        {Qt::Key_Insert, false, 0x2D, false},
        {Qt::Key_Home, false, 0x24, false},
        {Qt::Key_End, false, 0x23, false},
        {Qt::Key_PageUp, false, 0x21, false},
        {Qt::Key_PageDown, false, 0x22, false},
        {Qt::Key_Left, false, 0x25, false},
        {Qt::Key_Down, false, 0x28, false},
        {Qt::Key_Pause, false, 0x13, false},
        {Qt::Key_Print, false, 0x2C, false},
        {Qt::Key_Menu, false, 0x5D, false},
        {Qt::Key_Semicolon, false, 0xBA, false},
        {Qt::Key_Equal, false, 0xBB, false},
        {Qt::Key_Comma, false, 0xBC, false},
        {Qt::Key_Minus, false, 0xBD, false},
        {Qt::Key_Period, false, 0xBE, false},
        {Qt::Key_Slash, false, 0xBF, false},
        {Qt::Key_QuoteLeft, false, 0xC0, false},
        {Qt::Key_BracketLeft, false, 0xDB, false},
        {Qt::Key_Backslash, false, 0xDC, false},
        {Qt::Key_BracketRight, false, 0xDD, false},
        {Qt::Key_Apostrophe, false, 0xDE, false},
        {Qt::Key_VolumeUp, false, 0xAF, false},
        {Qt::Key_MediaPlay, false, 0xB3, false},
        // Shifted symbols of the US layout.
        {Qt::Key_Exclam, false, '1', true},
        {Qt::Key_ParenRight, false, '0', true},
        {Qt::Key_Colon, false, 0xBA, true},
        {Qt::Key_Plus, false, 0xBB, true},
        {Qt::Key_Question, false, 0xBF, true},
        {Qt::Key_AsciiTilde, false, 0xC0, true},
        {Qt::Key_Bar, false, 0xDC, true},
        // Cyrillic letters on their keys of the Russian layout.
        {static_cast<Qt::Key>(0x0419), false, 'Q', false},  // Й
        {static_cast<Qt::Key>(0x042F), false, 'Z', false},  // Я
        {static_cast<Qt::Key>(0x0425), false, 0xDB, false}, // Х
        {static_cast<Qt::Key>(0x0401), false, 0xC0, false}, // Ё
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        const auto key = VirtualKeyOfQtKey(c.key, c.keypad);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->code, c.code);
        EXPECT_EQ(key->impliesShift, c.impliesShift);
    }
}

TEST(VirtualKeys, KeysWithoutACode) {
    for (const Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_unknown,
                              Qt::Key_Hangul, static_cast<Qt::Key>(0x00E9)}) {
        EXPECT_FALSE(VirtualKeyOfQtKey(key, false).has_value()) << static_cast<int>(key);
    }
    for (const int code : {0x00, 0x01, 0x10, 0x11, 0x12, 0x5B, 0x88, 0xFF, 0x1234})
        EXPECT_FALSE(QtKeyOfVirtualKey(static_cast<std::uint16_t>(code)).has_value()) << code;
}

TEST(VirtualKeys, EveryCodeWithAKeyReadsBackToItself) {
    int codes = 0;
    for (std::uint32_t code = 0; code <= 0xFF; ++code) {
        const auto key = QtKeyOfVirtualKey(static_cast<std::uint16_t>(code));
        if (!key)
            continue;
        ++codes;
        const auto back = VirtualKeyOfQtKey(key->key(), key->keyboardModifiers().testFlag(Qt::KeypadModifier));
        ASSERT_TRUE(back.has_value()) << code;
        EXPECT_EQ(back->code, code);
        EXPECT_FALSE(back->impliesShift) << code;
    }
    // Letters, digits, number-pad keys, function keys and the named keys.
    EXPECT_GE(codes, 26 + 10 + 16 + 24 + 40);
}

TEST(VirtualKeys, ModifiersMapToTheStoredMask) {
    struct Case {
        QKeyCombination combination;
        core::HotKeyBinding binding;
    };
    const Case cases[] = {
        {Qt::CTRL | Qt::ALT | Qt::Key_Q, {'Q', core::kHotKeyAlt | core::kHotKeyControl}},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_X, {'X', core::kHotKeyControl | core::kHotKeyShift}},
        {Qt::ALT | Qt::Key_F4, {0x73, core::kHotKeyAlt}},
        {Qt::SHIFT | Qt::ALT | Qt::CTRL | Qt::Key_Space, {0x20, 7}},
        {QKeyCombination(Qt::Key_Pause), {0x13, 0}},
        {Qt::META | Qt::CTRL | Qt::Key_A, {'A', core::kHotKeyControl | core::kHotKeyWin}}, // Meta is the Super key
        {Qt::META | Qt::Key_F5, {0x74, core::kHotKeyWin}},
        {Qt::CTRL | Qt::Key_Exclam, {'1', core::kHotKeyControl | core::kHotKeyShift}},
        {QKeyCombination(Qt::KeypadModifier | Qt::AltModifier, Qt::Key_5), {0x65, core::kHotKeyAlt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.combination).toString().toStdString());
        EXPECT_EQ(HotKeyOfCombination(c.combination), c.binding);
    }
    EXPECT_FALSE(HotKeyOfCombination(Qt::CTRL | Qt::Key_Hangul).has_value());
}

TEST(VirtualKeys, KeySequencesOfStoredBindings) {
    EXPECT_EQ(KeySequenceOfHotKey({'Q', 3}), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    EXPECT_EQ(KeySequenceOfHotKey({'X', 6}), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    EXPECT_EQ(KeySequenceOfHotKey({0x60, 1}),
              QKeySequence(QKeyCombination(Qt::KeypadModifier | Qt::AltModifier, Qt::Key_0)));
    EXPECT_EQ(KeySequenceOfHotKey({0x70, 0}), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(KeySequenceOfHotKey({0, 0}).isEmpty());
    EXPECT_TRUE(KeySequenceOfHotKey({0, 3}).isEmpty());
    EXPECT_TRUE(KeySequenceOfHotKey({0xFF, 3}).isEmpty());
    EXPECT_EQ(KeySequenceOfHotKey({'Q', core::kHotKeyWin | core::kHotKeyControl}),
              QKeySequence(Qt::META | Qt::CTRL | Qt::Key_Q));
    // Mask bits above Super are not modifiers of any key.
    EXPECT_EQ(KeySequenceOfHotKey({'A', 0xFFF0 | core::kHotKeyAlt}), QKeySequence(Qt::ALT | Qt::Key_A));
}

} // namespace
} // namespace zelvano::ui
