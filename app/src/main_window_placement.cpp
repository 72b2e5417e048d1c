// SPDX-License-Identifier: GPL-3.0-or-later
// Where and how the window shows: the start-up placement, showing and hiding (to the tray),
// the task-bar button, the stacking order, and the exit path that captures the placement.
#include "main_window.h"

#include "about_box.h"
#include "command_ids.h"
#include "interface_text.h"
#include "pane_edit.h"
#include "profile_details_window.h"
#include "tray_icon.h"
#include "window_geometry.h"
#include "window_placement.h"
#include "zelvano/platform/window_state.h"
#include "zelvano/storage/pane_texts.h"
#include "zelvano/ui/options_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace zelvano::app {

using namespace ids;

void MainWindow::ApplyTaskBarRule() {
    if (QWindow* window = windowHandle())
        platform::SetSkipTaskBar(*window, isVisible(), state_.settings.showTaskBarButton == 0);
}

void MainWindow::ApplyZOrder() {
    const std::uint32_t mode = state_.settings.placementMode;
    const bool onTop = mode == storage::kPlacementOnTop;
    const bool onBottom = mode == storage::kPlacementOnBottom;
    const Qt::WindowFlags current = windowFlags();
    if (current.testFlag(Qt::WindowStaysOnTopHint) == onTop &&
        current.testFlag(Qt::WindowStaysOnBottomHint) == onBottom) {
        return;
    }
    // Changing a window flag hides the window: show it again in the same state.
    const bool visible = isVisible();
    const Qt::WindowStates windowStates = windowState();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    setWindowFlag(Qt::WindowStaysOnBottomHint, onBottom);
    if (visible) {
        setWindowState(windowStates);
        show();
    }
}

void MainWindow::UpdateTray() {
    tray_->Update(state_.settings.showTrayIcon != 0, isVisible(),
                  ToQt(MessageText(state_, kApplicationTitle, "Zelvano")));
}

void MainWindow::ShowAtStartUp(std::uint32_t showCmd) {
    const auto rect = NormalRect(state_.settings.windowPlacement);
    if (rect && QApplication::screenAt(rect->center()) != nullptr) {
        setGeometry(*rect);
    } else if (const QScreen* screen = QApplication::primaryScreen()) {
        // A saved rectangle off every screen (a monitor since removed) is sized but centred.
        if (rect)
            resize(rect->size().boundedTo(screen->availableGeometry().size()));
        // First run: centred on the work area, at the template size.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The task-bar state goes on the window before it is mapped, where the window manager
    // reads it.
    winId();
    ApplyTaskBarRule();
    if (IsMinimizedShowCommand(showCmd)) {
        if (state_.settings.showTrayIcon != 0) {
            // Starts in the tray. The window is not marked minimised: X would keep a window
            // minimised before its first mapping as an icon, and the first Show would not
            // bring it up. The placement still says minimised (see CaptureForSave).
            minimizedInTray_ = true;
        } else {
            showMinimized();
        }
    } else if (showCmd == kShowMaximized) {
        showMaximized();
    } else if (showCmd != kShowHide) {
        showNormal();
    }
    UpdateTray();
    UpdateCommandStates();
}

void MainWindow::HideWindow() {
    state_.settings.windowPlacement = CapturePlacement(*this);
    hide();
    UpdateTray();
    UpdateCommandStates();
}

void MainWindow::ShowWindow(bool applyTaskBarRule) {
    minimizedInTray_ = false;
    const std::uint32_t showCmd = state_.settings.windowPlacement.showCmd;
    if (showCmd == kShowMaximized) {
        showMaximized();
    } else {
        // A minimised window comes back restored.
        showNormal();
    }
    raise();
    activateWindow();
    UpdateTray();
    if (applyTaskBarRule)
        ApplyTaskBarRule();
    UpdateCommandStates();
}

void MainWindow::CaptureForSave() {
    if (state_.settings.saveTextOnExit != 0) {
        state_.texts[0] = storage::BufferFromPaneText(top_->Text());
        state_.texts[1] = storage::BufferFromPaneText(bottom_->Text());
    } else {
        state_.texts[0].clear();
        state_.texts[1].clear();
    }
    state_.settings.windowPlacement = CapturePlacement(*this);
    if (minimizedInTray_ && !isVisible())
        state_.settings.windowPlacement.showCmd = kShowMinimized;
}

void MainWindow::Exit() {
    if (exiting_)
        return;
    exiting_ = true;
    CaptureForSave();
    about_->hide();
    details_->hide();
    options_->hide();
    tray_->Update(false, false, QString());
    hide();
    emit ExitRequested();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close box exits the program, also when the tray icon is shown.
    Exit();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible() &&
        state_.settings.showTrayIcon != 0 && !exiting_) {
        // Minimised with the tray icon on: into the tray, keeping the minimised placement.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && isVisible())
                HideWindow();
        });
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    ApplyTaskBarRule();
}

} // namespace zelvano::app
