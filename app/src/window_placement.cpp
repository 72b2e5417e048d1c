// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zelvano::app {

QPoint KeptInside(const QRect& frame, const QRect& area) {
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

QPoint BesideOwner(const QRect& owner, const QSize& size, const QRect& area) {
    int x = owner.right() + 1;
    const bool roomRight = x + size.width() <= area.right() + 1;
    const bool roomLeft = owner.left() - size.width() >= area.left();
    if (!roomRight && roomLeft)
        x = owner.left() - size.width();
    return KeptInside(QRect(QPoint(x, owner.top()), size), area);
}

BesideOwnerPlacement::BesideOwnerPlacement(QWidget& window, QWidget& owner)
    : QObject(&window), window_(window), owner_(owner) {
    window.installEventFilter(this);
}

bool BesideOwnerPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || adjusting_)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (event->spontaneous())
            break;
        adjusting_ = true;
        if (lastPosition_) {
            window_.move(*lastPosition_);
        } else {
            const QScreen* screen = owner_.screen();
            const QRect area = screen != nullptr ? screen->availableGeometry() : owner_.frameGeometry();
            window_.move(BesideOwner(owner_.frameGeometry(), window_.frameGeometry().size(), area));
        }
        adjusting_ = false;
        KeepOnScreen();
        break;
    case QEvent::Hide:
        if (!event->spontaneous())
            lastPosition_ = window_.pos();
        break;
    case QEvent::Resize:
        // A page that widens the window (the profile editor in Russian) must not push its
        // buttons off the screen.
        if (window_.isVisible())
            KeepOnScreen();
        break;
    default:
        break;
    }
    return false;
}

void BesideOwnerPlacement::KeepOnScreen() {
    const QScreen* screen = window_.screen();
    if (screen == nullptr)
        return;
    const QRect frame = window_.frameGeometry();
    const QPoint inside = KeptInside(frame, screen->availableGeometry());
    if (inside == frame.topLeft())
        return;
    adjusting_ = true;
    window_.move(inside);
    adjusting_ = false;
}

} // namespace zelvano::app
