// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The notification-area icon: shown while the option says so, with the tray menu and its
// default item (Hide while the main window is visible, Show while it is hidden).

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace zelvano::app {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(QMenu& menu, QAction& showAction, QAction& hideAction, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Adds or removes the icon, then sets the default item.
    void Update(bool shown, bool windowVisible, const QString& tip);
    bool Shown() const { return shown_; }
    // Whether the desktop accepted the icon.
    bool Accepted() const;

signals:
    // A click on the icon: the default item's command is to run.
    void Activated();

private:
    void Create(const QString& tip);

    QMenu& menu_;
    QAction& show_;
    QAction& hide_;
    QTimer* hostWatch_;
    QSystemTrayIcon* icon_ = nullptr;
    bool shown_ = false;
};

} // namespace zelvano::app
