// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands as actions with their keys, and the four menus that show them:
// the menu bar, the status-bar menu, the tray menu and the pane menu.
#include "main_window.h"

#include "command_ids.h"
#include "zelvano/ui/localizer.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace zelvano::app {

using namespace ids;

void MainWindow::CreateActions() {
    const std::uint16_t commands[] = {kExit,
                                      kUndo,
                                      kRedo,
                                      kCut,
                                      kCopy,
                                      kPaste,
                                      kDelete,
                                      kDeleteAll,
                                      kSelectAll,
                                      kInsertIgnore,
                                      kRemoveIgnore,
                                      kCopyTopToBottom,
                                      kCopyBottomToTop,
                                      kProfileDetails,
                                      kTranslateFiles,
                                      kOptions,
                                      kTransliteration,
                                      kIgnore,
                                      kIgnoreText,
                                      kCopyIgnore,
                                      kShowWindow,
                                      kHideWindow,
                                      kAbout};
    for (const std::uint16_t id : commands)
        actions_[id] = new QAction(this);
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot)
        actions_[ProfileCommand(slot)] = new QAction(this);

    const std::pair<std::uint16_t, QKeySequence> keys[] = {
        {kExit, QKeySequence(Qt::ALT | Qt::Key_F4)},
        {kAbout, QKeySequence(Qt::Key_F1)},
        {kOptions, QKeySequence(Qt::Key_F2)},
        {kProfileDetails, QKeySequence(Qt::Key_F3)},
        {kTranslateFiles, QKeySequence(Qt::Key_F4)},
        {kInsertIgnore, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_I)},
        {kRemoveIgnore, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_R)},
    };
    for (const auto& [id, key] : keys)
        actions_[id]->setShortcut(key);
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        const int digit = static_cast<int>((slot + 1) % 10);
        actions_[ProfileCommand(slot)]->setShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + digit)));
    }

    // The switches are on/off items. The window items get a mark only while their window
    // is shown (see ShowWindowState), so a closed window's item carries no empty box.
    for (const std::uint16_t id :
         std::initializer_list<std::uint16_t>{kTransliteration, kIgnore, kIgnoreText, kCopyIgnore})
        actions_[id]->setCheckable(true);
    // One profile is current: the ten items form a group with a radio mark.
    auto* profiles = new QActionGroup(this);
    profiles->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        actions_[ProfileCommand(slot)]->setCheckable(true);
        profiles->addAction(actions_[ProfileCommand(slot)]);
    }

    for (auto& [id, action] : actions_) {
        ui::SetCommandId(action, id);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action); // accelerators work wherever the focus is inside the window
        connect(action, &QAction::triggered, this, [this, command = id] { RunCommand(command); });
    }
}

void MainWindow::AddCommands(QMenu& menu, std::initializer_list<std::uint16_t> commands) {
    for (const std::uint16_t id : commands) {
        if (id == 0) {
            menu.addSeparator();
        } else {
            menu.addAction(actions_.at(id));
        }
    }
}

void MainWindow::AddProfileCommands(QMenu& menu) {
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot)
        menu.addAction(actions_.at(ProfileCommand(slot)));
}

QAction* MainWindow::TrayItem(std::uint16_t command) {
    QAction& source = *actions_.at(command);
    auto* item = new QAction(this);
    const auto follow = [item, &source] {
        item->setText(source.text().section(QLatin1Char('\t'), 0, 0));
        item->setShortcut(source.shortcut());
        item->setStatusTip(source.statusTip());
        item->setEnabled(source.isEnabled());
        item->setCheckable(source.isCheckable());
        item->setChecked(source.isChecked());
    };
    follow();
    connect(&source, &QAction::changed, item, follow);
    // The item's own shortcut only labels it; the window's action answers the key.
    item->setShortcutContext(Qt::WidgetShortcut);
    connect(item, &QAction::triggered, this, [this, command] { RunCommand(command); });
    trayItems_[command] = item;
    return item;
}

QAction* MainWindow::TrayAction(std::uint16_t command) const {
    const auto it = trayItems_.find(command);
    return it == trayItems_.end() ? nullptr : it->second;
}

QMenu* MainWindow::AddPopup(QMenu& parent) {
    return parent.addMenu(QString());
}

void MainWindow::CreateMenus() {
    // The menu bar, the main window's menu; the localiser titles its popups depth first.
    QMenuBar* bar = menuBar();
    auto topPopup = [bar] { return bar->addMenu(QString()); };
    QMenu* main = topPopup();
    AddCommands(*main, {kExit});
    QMenu* edit = topPopup();
    AddCommands(*edit, {kUndo, kRedo, 0, kCut, kCopy, kPaste, kDelete, kDeleteAll, 0, kSelectAll, 0});
    AddCommands(*AddPopup(*edit), {kInsertIgnore, kRemoveIgnore});
    AddCommands(*AddPopup(*edit), {kCopyTopToBottom, kCopyBottomToTop});
    AddProfileCommands(*topPopup());
    QMenu* tools = topPopup();
    AddCommands(*tools, {kProfileDetails, kTranslateFiles, 0, kOptions, 0});
    AddCommands(*AddPopup(*tools), {kTransliteration, kIgnore, kIgnoreText, 0, kCopyIgnore});
    AddCommands(*topPopup(), {kAbout});

    // kStatusBarMenu, the status-bar menu.
    statusMenu_ = new QMenu(this);
    AddProfileCommands(*statusMenu_);

    // kTrayMenu, the tray menu; its outer popup (title "1") is never shown by title.
    // Its items mirror the shared commands with the key left out of the label: a
    // StatusNotifierItem host gets the key as a property of its own, and would show the
    // text after the tab as part of the label. A plain menu still shows the key.
    trayMenu_ = new QMenu(this);
    auto addTrayItems = [this](QMenu& menu, std::initializer_list<std::uint16_t> commands) {
        for (const std::uint16_t id : commands) {
            if (id == 0) {
                menu.addSeparator();
            } else {
                menu.addAction(TrayItem(id));
            }
        }
    };
    addTrayItems(*trayMenu_, {kAbout, 0, kProfileDetails, kTranslateFiles, 0, kOptions, 0});
    QMenu* trayProfiles = AddPopup(*trayMenu_);
    auto* trayProfileGroup = new QActionGroup(trayProfiles);
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot)
        trayProfiles->addAction(trayProfileGroup->addAction(TrayItem(ProfileCommand(slot))));
    addTrayItems(*trayMenu_, {0, kShowWindow, kHideWindow, 0, kExit});

    // kPaneMenu, the pane menu.
    paneMenu_ = new QMenu(this);
    AddCommands(*paneMenu_, {kUndo, kRedo, 0, kCut, kCopy, kPaste, kDelete, kDeleteAll, 0, kSelectAll, 0});
    AddCommands(*AddPopup(*paneMenu_), {kInsertIgnore, kRemoveIgnore});
    AddCommands(*AddPopup(*paneMenu_), {kCopyTopToBottom, kCopyBottomToTop});
    paneMenu_->addSeparator();
    AddProfileCommands(*AddPopup(*paneMenu_));

    // Every menu shows the command states of the moment it opens.
    const auto menus = findChildren<QMenu*>();
    for (QMenu* menu : menus)
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

QAction* MainWindow::Action(std::uint16_t command) const {
    const auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

} // namespace zelvano::app
