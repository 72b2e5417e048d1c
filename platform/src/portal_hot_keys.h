#pragma once
// The desktop portal's global shortcuts (Wayland desktops that offer them).

#include "zelvano/platform/hot_keys.h"

#include <memory>

namespace zelvano::platform {

// Nothing when the session bus has no portal with the GlobalShortcuts interface.
std::unique_ptr<HotKeyService> CreatePortalHotKeyService();

} // namespace zelvano::platform
