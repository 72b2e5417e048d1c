// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/desktop_hot_keys.h"

#include "x11_hot_keys.h"

#include <QGuiApplication>

namespace zelvano::platform {

std::unique_ptr<HotKeyService> CreateDesktopHotKeyService() {
    // In a Wayland session X11 grabs see only the keys typed into X11 programs: they serve
    // what they can, while the options say that the keys are not system-wide.
    const bool waylandSession =
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (waylandSession) {
        if (auto portal = CreatePortalHotKeyService())
            return portal;
    }
    if (auto x11 = CreateX11HotKeyService(!waylandSession))
        return x11;
    return std::make_unique<NoHotKeyService>();
}

} // namespace zelvano::platform
