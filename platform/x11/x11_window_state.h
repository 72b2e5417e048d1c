// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window states Qt does not offer, set through the X11 window manager hints (EWMH).
// On other platforms (Wayland, offscreen) these do nothing.

class QWidget;

namespace zelvano::app {

// Whether the window manager may show a task-bar button for the window
// (_NET_WM_STATE_SKIP_TASKBAR). Applies to a shown window at once, to a hidden one when
// it is next mapped.
void SetSkipTaskBar(QWidget& window, bool skip);

// Whether an X display can be opened (DISPLAY set and reachable).
bool CanOpenX11Display();

} // namespace zelvano::app
