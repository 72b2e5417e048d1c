// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a tool window of the main window opens: beside the main window the first time, so
// that what Apply changes there stays in sight, then where the user left it; and never
// partly off the screen's available area, also when it grows for a wider page.

#include <QObject>
#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

namespace zelvano::app {

// The top-left corner that keeps a frame of `frame`'s size inside `area`; a frame larger
// than the area keeps its top-left corner in it.
QPoint KeptInside(const QRect& frame, const QRect& area);

// The top-left corner of a frame of `size` beside `owner`: to its right, or to its left
// where only that side has room, at its top; inside `area` in any case, over the owner
// only where neither side has room.
QPoint BesideOwner(const QRect& owner, const QSize& size, const QRect& area);

// Keeps `window` (a top-level window owned by `owner`) beside its owner at its first
// showing, where the user left it afterwards, and inside the available area of its
// screen whenever it is shown or resized (a move by the user is the user's).
class BesideOwnerPlacement : public QObject {
public:
    BesideOwnerPlacement(QWidget& window, QWidget& owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void KeepOnScreen();

    QWidget& window_;
    QWidget& owner_;
    std::optional<QPoint> lastPosition_;
    bool adjusting_ = false;
};

} // namespace zelvano::app
