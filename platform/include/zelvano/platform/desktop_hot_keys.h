// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hot-key service of the desktop the Qt application runs on: in a Wayland session the
// desktop portal's global shortcuts where the desktop offers them; otherwise X11 key grabs
// on the root window over Qt's own X connection, or, where the desktop has no system-wide
// keys for programs, a service that registers nothing. Needs a QGuiApplication.

#include "zelvano/platform/hot_keys.h"

#include <memory>

namespace zelvano::platform {

std::unique_ptr<HotKeyService> CreateDesktopHotKeyService();

// The desktop portal's GlobalShortcuts on the session bus; nothing when no portal answers
// or it does not offer that interface. Needs a QCoreApplication whose thread runs its
// event loop: the portal's answers and the activations arrive as signals.
std::unique_ptr<HotKeyService> CreatePortalHotKeyService();

} // namespace zelvano::platform
