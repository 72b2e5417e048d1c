// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversions at the window edge between the stored Windows records (LOGFONTA,
// WINDOWPLACEMENT) and Qt's fonts and window geometry, at 96 logical pixels per inch.

#include "zelvano/storage/settings.h"
#include "zelvano/ui/font_record.h"

#include <QFont>
#include <QRect>

#include <optional>

class QWidget;

namespace zelvano::app {

// Show commands of the placement record.
inline constexpr std::uint32_t kShowHide = 0;
inline constexpr std::uint32_t kShowNormal = 1;
inline constexpr std::uint32_t kShowMinimized = 2;
inline constexpr std::uint32_t kShowMaximized = 3;
inline constexpr std::uint32_t kMinimize = 6;
inline constexpr std::uint32_t kRestore = 9;

bool IsMinimizedShowCommand(std::uint32_t showCmd);

// A size in dialog units of `font` in pixels, as Windows measures them: a horizontal
// unit is a quarter of the average width of the Latin letters, a vertical one an eighth
// of the font's height.
QSize DialogUnitsToPixels(QSize units, const QFont& font);

// The font record conversions live with the Options dialog, which needs them too.
using ui::FontFromLogFont;
using ui::LogFontFromFont;

// The normal rectangle of a placement, or nothing when it was never saved (all zero) or
// is empty.
std::optional<QRect> NormalRect(const storage::WindowPlacement& placement);

// The placement of a window as it stands: its normal rectangle and whether it is
// minimised or maximised.
storage::WindowPlacement CapturePlacement(const QWidget& window);

} // namespace zelvano::app
