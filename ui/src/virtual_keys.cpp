// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/virtual_keys.h"

#include <array>

namespace zelvano::ui {
namespace {

struct KeyRow {
    Qt::Key key;
    std::uint16_t code;
};

// Keys whose code is neither a letter, a digit nor a function key. Each code appears once,
// so the table reads both ways.
constexpr std::array kNamedKeys = {
    KeyRow{Qt::Key_Backspace, 0x08},     KeyRow{Qt::Key_Tab, 0x09},          KeyRow{Qt::Key_Clear, 0x0C},
    KeyRow{Qt::Key_Return, 0x0D},        KeyRow{Qt::Key_Pause, 0x13},        KeyRow{Qt::Key_CapsLock, 0x14},
    KeyRow{Qt::Key_Escape, 0x1B},        KeyRow{Qt::Key_Space, 0x20},        KeyRow{Qt::Key_PageUp, 0x21},
    KeyRow{Qt::Key_PageDown, 0x22},      KeyRow{Qt::Key_End, 0x23},          KeyRow{Qt::Key_Home, 0x24},
    KeyRow{Qt::Key_Left, 0x25},          KeyRow{Qt::Key_Up, 0x26},           KeyRow{Qt::Key_Right, 0x27},
    KeyRow{Qt::Key_Down, 0x28},          KeyRow{Qt::Key_Select, 0x29},       KeyRow{Qt::Key_Print, 0x2C},
    KeyRow{Qt::Key_Insert, 0x2D},        KeyRow{Qt::Key_Delete, 0x2E},       KeyRow{Qt::Key_Help, 0x2F},
    KeyRow{Qt::Key_Menu, 0x5D},          KeyRow{Qt::Key_Sleep, 0x5F},        KeyRow{Qt::Key_NumLock, 0x90},
    KeyRow{Qt::Key_ScrollLock, 0x91},    KeyRow{Qt::Key_Back, 0xA6},         KeyRow{Qt::Key_Forward, 0xA7},
    KeyRow{Qt::Key_Refresh, 0xA8},       KeyRow{Qt::Key_Stop, 0xA9},         KeyRow{Qt::Key_Search, 0xAA},
    KeyRow{Qt::Key_Favorites, 0xAB},     KeyRow{Qt::Key_HomePage, 0xAC},     KeyRow{Qt::Key_VolumeMute, 0xAD},
    KeyRow{Qt::Key_VolumeDown, 0xAE},    KeyRow{Qt::Key_VolumeUp, 0xAF},     KeyRow{Qt::Key_MediaNext, 0xB0},
    KeyRow{Qt::Key_MediaPrevious, 0xB1}, KeyRow{Qt::Key_MediaStop, 0xB2},    KeyRow{Qt::Key_MediaTogglePlayPause, 0xB3},
    KeyRow{Qt::Key_LaunchMail, 0xB4},    KeyRow{Qt::Key_LaunchMedia, 0xB5},  KeyRow{Qt::Key_Launch0, 0xB6},
    KeyRow{Qt::Key_Launch1, 0xB7},       KeyRow{Qt::Key_Semicolon, 0xBA},    KeyRow{Qt::Key_Equal, 0xBB},
    KeyRow{Qt::Key_Comma, 0xBC},         KeyRow{Qt::Key_Minus, 0xBD},        KeyRow{Qt::Key_Period, 0xBE},
    KeyRow{Qt::Key_Slash, 0xBF},         KeyRow{Qt::Key_QuoteLeft, 0xC0},    KeyRow{Qt::Key_BracketLeft, 0xDB},
    KeyRow{Qt::Key_Backslash, 0xDC},     KeyRow{Qt::Key_BracketRight, 0xDD}, KeyRow{Qt::Key_Apostrophe, 0xDE},
};

// Number-pad keys (Qt reports them with KeypadModifier) other than the digits.
constexpr std::array kKeypadKeys = {
    KeyRow{Qt::Key_Asterisk, 0x6A}, KeyRow{Qt::Key_Plus, 0x6B},   KeyRow{Qt::Key_Comma, 0x6C},
    KeyRow{Qt::Key_Minus, 0x6D},    KeyRow{Qt::Key_Period, 0x6E}, KeyRow{Qt::Key_Slash, 0x6F},
};
constexpr std::uint16_t kFirstKeypadDigit = 0x60;
constexpr std::uint16_t kFirstFunctionKey = 0x70; // F1 .. F24 are 0x70 .. 0x87
constexpr int kFunctionKeyCount = 24;

// Keys read one way only: what Qt reports for a key with Shift held on the US layout, and
// the keypad Enter, which Windows gives the code of Return.
constexpr std::array kShiftedSymbols = {
    KeyRow{Qt::Key_Exclam, '1'},     KeyRow{Qt::Key_At, '2'},          KeyRow{Qt::Key_NumberSign, '3'},
    KeyRow{Qt::Key_Dollar, '4'},     KeyRow{Qt::Key_Percent, '5'},     KeyRow{Qt::Key_AsciiCircum, '6'},
    KeyRow{Qt::Key_Ampersand, '7'},  KeyRow{Qt::Key_Asterisk, '8'},    KeyRow{Qt::Key_ParenLeft, '9'},
    KeyRow{Qt::Key_ParenRight, '0'}, KeyRow{Qt::Key_Colon, 0xBA},      KeyRow{Qt::Key_Plus, 0xBB},
    KeyRow{Qt::Key_Less, 0xBC},      KeyRow{Qt::Key_Underscore, 0xBD}, KeyRow{Qt::Key_Greater, 0xBE},
    KeyRow{Qt::Key_Question, 0xBF},  KeyRow{Qt::Key_AsciiTilde, 0xC0}, KeyRow{Qt::Key_BraceLeft, 0xDB},
    KeyRow{Qt::Key_Bar, 0xDC},       KeyRow{Qt::Key_BraceRight, 0xDD}, KeyRow{Qt::Key_QuoteDbl, 0xDE},
};

// The Russian layout: each Cyrillic capital (Qt's key code is its Unicode value) on the
// key of its virtual-key code.
struct CyrillicRow {
    char16_t letter;
    std::uint16_t code;
};
constexpr std::array kCyrillicKeys = {
    CyrillicRow{u'Й', 'Q'},  CyrillicRow{u'Ц', 'W'},  CyrillicRow{u'У', 'E'},  CyrillicRow{u'К', 'R'},
    CyrillicRow{u'Е', 'T'},  CyrillicRow{u'Н', 'Y'},  CyrillicRow{u'Г', 'U'},  CyrillicRow{u'Ш', 'I'},
    CyrillicRow{u'Щ', 'O'},  CyrillicRow{u'З', 'P'},  CyrillicRow{u'Х', 0xDB}, CyrillicRow{u'Ъ', 0xDD},
    CyrillicRow{u'Ф', 'A'},  CyrillicRow{u'Ы', 'S'},  CyrillicRow{u'В', 'D'},  CyrillicRow{u'А', 'F'},
    CyrillicRow{u'П', 'G'},  CyrillicRow{u'Р', 'H'},  CyrillicRow{u'О', 'J'},  CyrillicRow{u'Л', 'K'},
    CyrillicRow{u'Д', 'L'},  CyrillicRow{u'Ж', 0xBA}, CyrillicRow{u'Э', 0xDE}, CyrillicRow{u'Я', 'Z'},
    CyrillicRow{u'Ч', 'X'},  CyrillicRow{u'С', 'C'},  CyrillicRow{u'М', 'V'},  CyrillicRow{u'И', 'B'},
    CyrillicRow{u'Т', 'N'},  CyrillicRow{u'Ь', 'M'},  CyrillicRow{u'Б', 0xBC}, CyrillicRow{u'Ю', 0xBE},
    CyrillicRow{u'Ё', 0xC0},
};

template <typename Table> std::optional<std::uint16_t> CodeIn(const Table& table, Qt::Key key) {
    for (const KeyRow& row : table) {
        if (row.key == key)
            return row.code;
    }
    return std::nullopt;
}

template <typename Table> std::optional<Qt::Key> KeyIn(const Table& table, std::uint16_t code) {
    for (const KeyRow& row : table) {
        if (row.code == code)
            return row.key;
    }
    return std::nullopt;
}

} // namespace

std::optional<VirtualKey> virtualKeyOfQtKey(Qt::Key key, bool keypad) {
    const int k = static_cast<int>(key);
    if (keypad) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return VirtualKey{static_cast<std::uint16_t>(kFirstKeypadDigit + (k - Qt::Key_0)), false};
        if (const auto code = CodeIn(kKeypadKeys, key))
            return VirtualKey{*code, false};
        if (key == Qt::Key_Enter)
            return VirtualKey{0x0D, false};
    }
    // Letters and digits have the same codes in both.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return VirtualKey{static_cast<std::uint16_t>(k), false};
    if (k >= Qt::Key_F1 && k < Qt::Key_F1 + kFunctionKeyCount)
        return VirtualKey{static_cast<std::uint16_t>(kFirstFunctionKey + (k - Qt::Key_F1)), false};
    if (const auto code = CodeIn(kNamedKeys, key))
        return VirtualKey{*code, false};
    if (key == Qt::Key_Enter)
        return VirtualKey{0x0D, false};
    if (key == Qt::Key_Backtab) // Shift+Tab
        return VirtualKey{0x09, true};
    if (key == Qt::Key_MediaPlay)
        return VirtualKey{0xB3, false};
    if (const auto code = CodeIn(kShiftedSymbols, key))
        return VirtualKey{*code, true};
    for (const CyrillicRow& row : kCyrillicKeys) {
        if (k == static_cast<int>(row.letter))
            return VirtualKey{row.code, false};
    }
    return std::nullopt;
}

std::optional<QKeyCombination> qtKeyOfVirtualKey(std::uint16_t code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return QKeyCombination(static_cast<Qt::Key>(code));
    if (code >= kFirstKeypadDigit && code < kFirstKeypadDigit + 10)
        return QKeyCombination(Qt::KeypadModifier, static_cast<Qt::Key>(Qt::Key_0 + (code - kFirstKeypadDigit)));
    if (code >= kFirstFunctionKey && code < kFirstFunctionKey + kFunctionKeyCount)
        return QKeyCombination(static_cast<Qt::Key>(Qt::Key_F1 + (code - kFirstFunctionKey)));
    if (const auto key = KeyIn(kKeypadKeys, code))
        return QKeyCombination(Qt::KeypadModifier, *key);
    if (const auto key = KeyIn(kNamedKeys, code))
        return QKeyCombination(*key);
    return std::nullopt;
}

std::optional<storage::HotKeyBinding> hotKeyOfCombination(QKeyCombination combination) {
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    const auto key = virtualKeyOfQtKey(combination.key(), modifiers.testFlag(Qt::KeypadModifier));
    if (!key)
        return std::nullopt;
    storage::HotKeyBinding binding;
    binding.virtualKey = key->code;
    if (modifiers.testFlag(Qt::AltModifier))
        binding.modifiers |= storage::kHotKeyAlt;
    if (modifiers.testFlag(Qt::ControlModifier))
        binding.modifiers |= storage::kHotKeyControl;
    if (modifiers.testFlag(Qt::ShiftModifier) || key->impliesShift)
        binding.modifiers |= storage::kHotKeyShift;
    if (modifiers.testFlag(Qt::MetaModifier))
        binding.modifiers |= kHotKeyWin;
    return binding;
}

QKeySequence keySequenceOfHotKey(const storage::HotKeyBinding& binding) {
    const auto key = qtKeyOfVirtualKey(binding.virtualKey);
    if (!key)
        return {};
    Qt::KeyboardModifiers modifiers = key->keyboardModifiers();
    if ((binding.modifiers & storage::kHotKeyAlt) != 0)
        modifiers |= Qt::AltModifier;
    if ((binding.modifiers & storage::kHotKeyControl) != 0)
        modifiers |= Qt::ControlModifier;
    if ((binding.modifiers & storage::kHotKeyShift) != 0)
        modifiers |= Qt::ShiftModifier;
    if ((binding.modifiers & kHotKeyWin) != 0)
        modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, key->key()));
}

} // namespace zelvano::ui
