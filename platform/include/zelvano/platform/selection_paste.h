// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The X11 way to convert text in a program that offers no editable text on the
// accessibility bus: the selection (PRIMARY) is read, converted, put on the clipboard and
// pasted over itself with a synthesised Ctrl+V; the user's clipboard is put back after.
// Needs a QGuiApplication on the xcb platform; elsewhere it does nothing.

#include "zelvano/platform/foreign_text.h"

#include <memory>

namespace zelvano::platform {

class SelectionPaste {
public:
    virtual ~SelectionPaste() = default;
    // Converts the current selection, if there is one; returns at once, finishing from
    // the event loop.
    virtual void ConvertSelection(TextConversion convert) = 0;
    // Pastes `text` over the selection of the program in front, the same way.
    virtual void PasteText(std::u16string text) = 0;
};

// Nothing when the program does not run on X11.
std::unique_ptr<SelectionPaste> CreateSelectionPaste();

} // namespace zelvano::platform
