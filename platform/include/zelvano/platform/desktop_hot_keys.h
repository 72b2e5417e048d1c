#pragma once
// The hot-key service of the desktop the Qt application runs on: X11 key grabs on the
// root window over Qt's own X connection, or, where the desktop has no system-wide keys
// for programs, a service that registers nothing. Needs a QGuiApplication.

#include "zelvano/platform/hot_keys.h"

#include <memory>

namespace zelvano::platform {

std::unique_ptr<HotKeyService> CreateDesktopHotKeyService();

} // namespace zelvano::platform
