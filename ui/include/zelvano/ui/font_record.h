// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversions at the window edge between the stored font record (LOGFONTA, 96 logical
// pixels per inch) and Qt's fonts, and the font description the Options dialog shows.

#include "zelvano/resources/string_tables.h"
#include "zelvano/storage/settings.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace zelvano::ui {

// The logical pixels per inch of the stored records.
inline constexpr int kRecordPixelsPerInch = 96;

// A negative height is the character height in pixels, a positive one the cell height;
// zero keeps the default size. Weight 0 is normal.
QFont FontFromLogFont(const storage::LogFontA& font, const QFont& base);
// The record of `font`: height, weight, italic, underline, strike-out and face name from
// the font, every other field from `rest` (so a record read from an older store keeps
// what Qt has no words for).
storage::LogFontA LogFontFromFont(const QFont& font, const storage::LogFontA& rest = {});

// The point size shown for a record height: 0.5 minus (height x 72 / pixelsPerInch,
// rounded half away from zero), truncated toward zero; -16 at 96 gives 12. A positive
// (cell) height is taken as the character height, so the size is never negative.
int PointSizeOfHeight(std::int32_t height, int pixelsPerInch = kRecordPixelsPerInch);

// "Face - size", then " - " and the current language's "Bold" (weight 700 or more),
// "Italic", "Underline", "StrikeOut" as the record says.
QString FontDescription(const storage::LogFontA& font, const resources::InterfaceStrings& strings);

} // namespace zelvano::ui
