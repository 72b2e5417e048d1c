// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hot-key bindings are stored as Windows virtual-key codes with the modifier mask alt 1,
// control 2, shift 4, Super 8. This is the one table between those codes and Qt's keys.

#include "zelvano/storage/settings.h"

#include <QKeyCombination>
#include <QKeySequence>

#include <cstdint>
#include <optional>

namespace zelvano::ui {

// The virtual-key code of a Qt key (KeypadModifier chooses the number-pad codes). A
// shifted symbol of the US layout ("!", ":") gives its key's code and `impliesShift`; a
// Cyrillic letter gives the code of its key in the Russian layout. Nothing for keys
// without a code (modifier keys alone, most media keys).
struct VirtualKey {
    std::uint16_t code = 0;
    bool impliesShift = false;
};
std::optional<VirtualKey> VirtualKeyOfQtKey(Qt::Key key, bool keypad);

// The Qt key of a virtual-key code, with KeypadModifier for number-pad codes; nothing for
// a code without a key.
std::optional<QKeyCombination> QtKeyOfVirtualKey(std::uint16_t code);

// A key combination as a stored binding (Meta, the Super key, is kHotKeyWin); nothing when
// the key has no virtual-key code.
std::optional<storage::HotKeyBinding> HotKeyOfCombination(QKeyCombination combination);
// The key sequence of a stored binding: empty for an unset binding or an unknown code.
QKeySequence KeySequenceOfHotKey(const storage::HotKeyBinding& binding);

} // namespace zelvano::ui
