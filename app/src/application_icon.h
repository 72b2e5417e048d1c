// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's icon (icon 100): the window, the tray and the desktop entry show it.

#include <QIcon>

namespace zelvano::app {

QIcon ApplicationIcon();

} // namespace zelvano::app
