// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hot keys as X11 key grabs on the root window, over Qt's own X connection.

#include "zelvano/platform/hot_keys.h"

#include <memory>

namespace zelvano::platform {

// Nothing when the Qt application does not run on the xcb platform. `systemWide` is what
// the service answers to GlobalHotKeysAvailable: in a Wayland session the grabs see only
// the keys typed into X11 programs.
std::unique_ptr<HotKeyService> CreateX11HotKeyService(bool systemWide);

} // namespace zelvano::platform
