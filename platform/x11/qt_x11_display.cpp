// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_x11_display.h"

#include <QGuiApplication>

namespace zelvano::platform {

std::optional<QtX11Display> QtX11DisplayOfApplication() {
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr)
        return std::nullopt;
    return QtX11Display{connection, screen->root};
}

} // namespace zelvano::platform
