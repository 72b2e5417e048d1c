// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray_icon.h"

#include "application_icon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace zelvano::app {

TrayIcon::TrayIcon(QMenu& menu, QAction& showAction, QAction& hideAction, QObject* parent)
    : QObject(parent), menu_(menu), show_(showAction), hide_(hideAction), hostWatch_(new QTimer(this)) {
    // Qt picks the tray protocol when the icon is made. When no tray host was there yet
    // (a panel still starting at login), the icon is made again once one appears.
    hostWatch_->setInterval(2000);
    connect(hostWatch_, &QTimer::timeout, this, [this] {
        if (!shown_ || !QSystemTrayIcon::isSystemTrayAvailable())
            return;
        hostWatch_->stop();
        const QString tip = icon_ != nullptr ? icon_->toolTip() : QString();
        delete icon_;
        icon_ = nullptr;
        Create(tip);
    });
}

TrayIcon::~TrayIcon() {
    delete icon_;
}

bool TrayIcon::Accepted() const {
    return icon_ != nullptr && icon_->isVisible();
}

void TrayIcon::Create(const QString& tip) {
    icon_ = new QSystemTrayIcon(ApplicationIcon());
    // The tip is the title of the moment the icon was created, at most 63 characters.
    icon_->setToolTip(tip.left(63));
    icon_->setContextMenu(&menu_);
    // A StatusNotifierItem host reports a single click only, and an XEmbed tray reports
    // the first click of a double click as one: a click runs the default item, once.
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit Activated();
    });
    icon_->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        hostWatch_->start();
}

void TrayIcon::Update(bool shown, bool windowVisible, const QString& tip) {
    if (shown && !shown_) {
        Create(tip);
        shown_ = true;
    } else if (!shown && shown_) {
        hostWatch_->stop();
        delete icon_;
        icon_ = nullptr;
        shown_ = false;
    }
    menu_.setDefaultAction(windowVisible ? &hide_ : &show_);
}

} // namespace zelvano::app
