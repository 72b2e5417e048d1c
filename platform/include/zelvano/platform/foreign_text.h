// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of the focused control of another program, reached over the accessibility
// bus (AT-SPI): the focused object is followed from focus events, read through its Text
// interface and written through its EditableText interface (or, for a program whose
// editable fields lack that interface, as Chromium's do, the passage is selected there
// for the caller to paste its conversion over). All of it runs on a thread
// of its own, and every call to another program is bounded, so a hung program never
// stalls the caller.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zelvano::platform {

// Converts a passage of text; called on the accessibility thread, so it must own
// everything it reads.
using TextConversion = std::function<std::u16string(std::u16string_view)>;

class ForeignText {
public:
    enum class Outcome {
        Converted,   // the focused editable text was converted (or was already as converted)
        NotEditable, // the focused object has text that cannot be edited: left alone
        NoTarget,    // no focused object with text: the caller may try another way
        Selected,    // the focused editable text cannot be edited over the bus: the passage
                     // is selected in it, and the replacement is to be pasted over it
    };
    // What became of a request; `replacement` is set for Outcome::Selected only.
    using Done = std::function<void(Outcome outcome, std::u16string replacement)>;

    virtual ~ForeignText() = default;

    // Converts the selection of the focused editable text, or its whole text when nothing
    // is selected; replaces it by deleting and inserting, so the program's own undo brings
    // the old text back. Returns at once; `done` is called on the accessibility thread.
    virtual void ConvertFocused(TextConversion convert, Done done) = 0;
};

// The AT-SPI realisation; it does nothing (every request ends NoTarget) while no
// accessibility bus can be reached, and looks for one again at every request. Only with `selectForPaste` does it select passages for
// a caller that can paste (Outcome::Selected); without, such fields are NotEditable. Its thread owns GLib's default
// main context, so no other thread may run that context: a Qt application must be started with QT_NO_GLIB=1.
std::unique_ptr<ForeignText> CreateAccessibleForeignText(bool selectForPaste);

} // namespace zelvano::platform
