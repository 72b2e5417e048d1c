// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/virtual_keys.h"

#include "zelvano/core/virtual_key_table.h"

#include <array>

namespace zelvano::ui {
namespace {

struct KeyRow {
    Qt::Key key;
    std::uint16_t code;
};

// Keys whose code is neither a letter, a digit nor a function key, and the number-pad keys
// other than the digits (Qt reports those with KeypadModifier).
#define ZELVANO_QT_KEY_ROW(code, x11, qt) KeyRow{qt, code},
constexpr KeyRow kNamedKeys[] = {ZELVANO_NAMED_VIRTUAL_KEYS(ZELVANO_QT_KEY_ROW)};
constexpr KeyRow kKeypadKeys[] = {ZELVANO_KEYPAD_VIRTUAL_KEYS(ZELVANO_QT_KEY_ROW)};
#undef ZELVANO_QT_KEY_ROW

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

std::optional<VirtualKey> VirtualKeyOfQtKey(Qt::Key key, bool keypad) {
    const int k = static_cast<int>(key);
    if (keypad) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return VirtualKey{static_cast<std::uint16_t>(core::kFirstKeypadDigit + (k - Qt::Key_0)), false};
        if (const auto code = CodeIn(kKeypadKeys, key))
            return VirtualKey{*code, false};
        if (key == Qt::Key_Enter)
            return VirtualKey{0x0D, false};
    }
    // Letters and digits have the same codes in both.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return VirtualKey{static_cast<std::uint16_t>(k), false};
    if (k >= Qt::Key_F1 && k < Qt::Key_F1 + core::kFunctionKeyCount)
        return VirtualKey{static_cast<std::uint16_t>(core::kFirstFunctionKey + (k - Qt::Key_F1)), false};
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

std::optional<QKeyCombination> QtKeyOfVirtualKey(std::uint16_t code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return QKeyCombination(static_cast<Qt::Key>(code));
    if (code >= core::kFirstKeypadDigit && code < core::kFirstKeypadDigit + 10)
        return QKeyCombination(Qt::KeypadModifier, static_cast<Qt::Key>(Qt::Key_0 + (code - core::kFirstKeypadDigit)));
    if (code >= core::kFirstFunctionKey && code < core::kFirstFunctionKey + core::kFunctionKeyCount)
        return QKeyCombination(static_cast<Qt::Key>(Qt::Key_F1 + (code - core::kFirstFunctionKey)));
    if (const auto key = KeyIn(kKeypadKeys, code))
        return QKeyCombination(Qt::KeypadModifier, *key);
    if (const auto key = KeyIn(kNamedKeys, code))
        return QKeyCombination(*key);
    return std::nullopt;
}

std::optional<storage::HotKeyBinding> HotKeyOfCombination(QKeyCombination combination) {
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    const auto key = VirtualKeyOfQtKey(combination.key(), modifiers.testFlag(Qt::KeypadModifier));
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
        binding.modifiers |= core::kHotKeyWin;
    return binding;
}

QKeySequence KeySequenceOfHotKey(const storage::HotKeyBinding& binding) {
    const auto key = QtKeyOfVirtualKey(binding.virtualKey);
    if (!key)
        return {};
    Qt::KeyboardModifiers modifiers = key->keyboardModifiers();
    if ((binding.modifiers & storage::kHotKeyAlt) != 0)
        modifiers |= Qt::AltModifier;
    if ((binding.modifiers & storage::kHotKeyControl) != 0)
        modifiers |= Qt::ControlModifier;
    if ((binding.modifiers & storage::kHotKeyShift) != 0)
        modifiers |= Qt::ShiftModifier;
    if ((binding.modifiers & core::kHotKeyWin) != 0)
        modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, key->key()));
}

} // namespace zelvano::ui
