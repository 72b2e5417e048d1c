// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/desktop_hot_keys.h"

#include "x11_hot_keys.h"

#include "zelvano/platform/diagnostics.h"

#include <QGuiApplication>

namespace zelvano::platform {

std::unique_ptr<HotKeyService> CreateDesktopHotKeyService() {
    // In a Wayland session X11 grabs see only the keys typed into X11 programs: they serve
    // what they can, while the options say that the keys are not system-wide.
    const bool waylandSession =
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (waylandSession) {
        if (auto portal = CreatePortalHotKeyService()) {
            diag::Log(diag::Category::HotKeys, "Wayland session: the keys come from the desktop portal");
            return portal;
        }
        diag::Log(diag::Category::HotKeys, "Wayland session without the portal's global shortcuts");
    }
    if (auto x11 = CreateX11HotKeyService(!waylandSession)) {
        diag::Log(diag::Category::HotKeys,
                  waylandSession ? "the keys are X11 grabs: they act in X11 programs only" : "the keys are X11 grabs");
        return x11;
    }
    diag::Log(diag::Category::HotKeys, "no way to take system-wide keys here");
    return std::make_unique<NoHotKeyService>();
}

} // namespace zelvano::platform
