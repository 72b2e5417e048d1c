// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_geometry.h"

#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zelvano::app {

bool IsMinimizedShowCommand(std::uint32_t showCmd) {
    return showCmd == kShowMinimized || showCmd == kMinimize;
}

QSize DialogUnitsToPixels(QSize units, const QFont& font) {
    const QFontMetricsF metrics(font);
    const double letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const double baseWidth = letters / 52.0;
    return QSize(static_cast<int>(std::lround(units.width() * baseWidth / 4.0)),
                 static_cast<int>(std::lround(units.height() * metrics.height() / 8.0)));
}

std::optional<QRect> NormalRect(const storage::WindowPlacement& p) {
    if (p.normalLeft == 0 && p.normalTop == 0 && p.normalRight == 0 && p.normalBottom == 0)
        return std::nullopt;
    if (p.normalRight <= p.normalLeft || p.normalBottom <= p.normalTop)
        return std::nullopt;
    return QRect(QPoint(p.normalLeft, p.normalTop), QPoint(p.normalRight - 1, p.normalBottom - 1));
}

storage::WindowPlacement CapturePlacement(const QWidget& window) {
    storage::WindowPlacement p;
    p.length = sizeof(storage::WindowPlacement);
    p.showCmd = window.isMinimized() ? kShowMinimized : window.isMaximized() ? kShowMaximized : kShowNormal;
    const QRect r = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    p.normalLeft = r.left();
    p.normalTop = r.top();
    p.normalRight = r.left() + r.width();
    p.normalBottom = r.top() + r.height();
    return p;
}

} // namespace zelvano::app
