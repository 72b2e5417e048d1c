// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The X11 connection Qt opened for this program, shared by everything in this folder: a
// second connection would see other keyboard and selection state than the windows do.

#include <optional>
#include <xcb/xcb.h>

namespace zelvano::platform {

struct QtX11Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE; // of the first screen
};

// Nothing when the program does not run on Qt's xcb platform (Wayland, offscreen) or has no
// application object yet.
std::optional<QtX11Display> QtX11DisplayOfApplication();

} // namespace zelvano::platform
