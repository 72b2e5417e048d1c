// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Watches, on a connection of its own, who takes PRIMARY and when the user clicks or
// presses a key anywhere on the display (XFixes selection events and XInput 2 raw events,
// which every client may select on the root window), so the clipboard fallback can tell
// a passage the user has selected in the program in front from one left behind.

#include "selection_timeline.h"

#include <memory>

namespace zelvano::platform {

enum class SelectionVerdict {
    Current,
    None,         // nobody holds PRIMARY
    OtherProgram, // PRIMARY belongs to another program than the focused window's
    Unknown,      // PRIMARY has not changed hands since the watch began
    Stale,        // the user clicked or pressed a key since it was taken
};

class X11SelectionWatch {
public:
    // Nothing when the display lacks XFixes or XInput 2.2, or cannot be reached.
    static std::unique_ptr<X11SelectionWatch> Start();
    ~X11SelectionWatch();
    X11SelectionWatch(const X11SelectionWatch&) = delete;
    X11SelectionWatch& operator=(const X11SelectionWatch&) = delete;

    // Reads every event the server sent before this call first.
    SelectionVerdict Judge();

private:
    struct State;
    explicit X11SelectionWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace zelvano::platform
