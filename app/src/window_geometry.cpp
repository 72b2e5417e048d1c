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

QFont FontFromLogFont(const storage::LogFontA& font, const QFont& base) {
    QFont result(base);
    const std::string face = font.faceNameText();
    if (!face.empty())
        result.setFamilies({QString::fromStdString(face)});
    // A damaged record must not ask for a font larger than any screen.
    constexpr std::int64_t kLargest = 1000;
    if (font.height < 0) {
        result.setPixelSize(static_cast<int>(std::min(kLargest, -static_cast<std::int64_t>(font.height))));
    } else if (font.height > 0) {
        // A cell height includes the internal leading, about a fifth of it.
        result.setPixelSize(static_cast<int>(std::clamp<std::int64_t>(font.height * 4 / 5, 1, kLargest)));
    }
    const int weight = font.weight == 0 ? 400 : std::clamp(font.weight, 100, 900);
    result.setWeight(static_cast<QFont::Weight>(weight));
    result.setItalic(font.italic != 0);
    result.setUnderline(font.underline != 0);
    result.setStrikeOut(font.strikeOut != 0);
    return result;
}

storage::LogFontA LogFontFromFont(const QFont& font) {
    storage::LogFontA out;
    int pixels = font.pixelSize();
    if (pixels <= 0)
        pixels = static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
    out.height = -pixels;
    out.weight = static_cast<std::int32_t>(font.weight());
    out.italic = font.italic() ? 1 : 0;
    out.underline = font.underline() ? 1 : 0;
    out.strikeOut = font.strikeOut() ? 1 : 0;
    out.setFaceName(font.family().toStdString());
    return out;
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
