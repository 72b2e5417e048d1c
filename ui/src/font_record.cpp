// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/font_record.h"

#include "zelvano/resources/string_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace zelvano::ui {
namespace {

// The style words of the message set.
using ids::kBoldText;
using ids::kItalicText;
using ids::kStrikeOutText;
using ids::kUnderlineText;

QString StyleWord(const resources::InterfaceStrings& strings, std::uint16_t id, const char* fallback) {
    const auto text = strings.LoadStringUtf16(resources::StringSet::Message, id);
    return text ? QString::fromStdU16String(*text) : QString::fromLatin1(fallback);
}

} // namespace

QFont FontFromLogFont(const storage::LogFontA& font, const QFont& base) {
    QFont result(base);
    const std::string face = font.FaceNameText();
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

storage::LogFontA LogFontFromFont(const QFont& font, const storage::LogFontA& rest) {
    storage::LogFontA out = rest;
    int pixels = font.pixelSize();
    if (pixels <= 0)
        pixels = static_cast<int>(std::lround(font.pointSizeF() * kRecordPixelsPerInch / 72.0));
    out.height = -pixels;
    out.weight = static_cast<std::int32_t>(font.weight());
    out.italic = font.italic() ? 1 : 0;
    out.underline = font.underline() ? 1 : 0;
    out.strikeOut = font.strikeOut() ? 1 : 0;
    out.SetFaceName(font.family().toStdString());
    return out;
}

int PointSizeOfHeight(std::int32_t height, int pixelsPerInch) {
    if (pixelsPerInch <= 0)
        pixelsPerInch = kRecordPixelsPerInch;
    const std::int64_t characterHeight = -std::llabs(static_cast<std::int64_t>(height));
    // Rounded half away from zero, as the platform's MulDiv does.
    const auto scaled = static_cast<double>(characterHeight) * 72.0 / pixelsPerInch;
    const double rounded = std::round(scaled);
    return static_cast<int>(std::trunc(0.5 - rounded));
}

QString FontDescription(const storage::LogFontA& font, const resources::InterfaceStrings& strings) {
    QString text =
        QStringLiteral("%1 - %2").arg(QString::fromStdString(font.FaceNameText())).arg(PointSizeOfHeight(font.height));
    const QString separator = QStringLiteral(" - ");
    if (font.weight >= 700)
        text += separator + StyleWord(strings, kBoldText, "Bold");
    if (font.italic != 0)
        text += separator + StyleWord(strings, kItalicText, "Italic");
    if (font.underline != 0)
        text += separator + StyleWord(strings, kUnderlineText, "Underline");
    if (font.strikeOut != 0)
        text += separator + StyleWord(strings, kStrikeOutText, "StrikeOut");
    return text;
}

} // namespace zelvano::ui
