// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window states Qt does not offer, set through the X11 window manager hints (EWMH).
// On other platforms (Wayland, offscreen) these do nothing.

class QWindow;

namespace zelvano::platform {

// Whether the window manager may show a task-bar button for the window
// (_NET_WM_STATE_SKIP_TASKBAR). `shown`: the window is shown or being shown (its widget's
// isVisible(), already true in the widget's show event, before the window is mapped), and
// the window manager is asked at once; otherwise the state goes into the window's property,
// which the window manager reads when the window is next mapped.
void SetSkipTaskBar(QWindow& window, bool shown, bool skip);

// Whether an X display can be opened (DISPLAY set and reachable).
bool CanOpenX11Display();

} // namespace zelvano::platform
