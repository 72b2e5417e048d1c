// SPDX-License-Identifier: GPL-3.0-or-later
// What each command does, and the enabled, checked and named state of the commands.
#include "main_window.h"

#include "about_box.h"
#include "command_ids.h"
#include "interface_text.h"
#include "pane_edit.h"
#include "profile_details_window.h"
#include "zelvano/ui/options_dialog.h"
#include "zelvano/ui/translate_files_dialog.h"

#include <QAction>

namespace zelvano::app {

using namespace ids;

PaneEdit* MainWindow::FocusedPane() const {
    if (top_->hasFocus())
        return top_;
    if (bottom_->hasFocus())
        return bottom_;
    return nullptr;
}

void MainWindow::ShowWindowState(QAction& action, bool windowVisible) {
    action.setCheckable(windowVisible);
    action.setChecked(windowVisible);
}

void MainWindow::UpdateCommandStates() {
    PaneEdit* pane = FocusedPane();
    const bool hasText = pane != nullptr && !pane->document()->isEmpty();
    const bool hasSelection = pane != nullptr && pane->textCursor().hasSelection();
    actions_.at(kUndo)->setEnabled(pane != nullptr && pane->document()->isUndoAvailable());
    actions_.at(kRedo)->setEnabled(pane != nullptr && pane->document()->isRedoAvailable());
    actions_.at(kCut)->setEnabled(hasSelection);
    actions_.at(kCopy)->setEnabled(hasSelection);
    actions_.at(kDelete)->setEnabled(hasSelection);
    actions_.at(kPaste)->setEnabled(pane != nullptr && pane->canPaste());
    actions_.at(kSelectAll)->setEnabled(hasText);
    actions_.at(kDeleteAll)->setEnabled(hasText);
    actions_.at(kInsertIgnore)->setEnabled(pane != nullptr);
    actions_.at(kRemoveIgnore)->setEnabled(pane != nullptr);

    const core::Profile& profile = document_->CurrentProfile();
    actions_.at(kCopyTopToBottom)->setText(ToQtLabel(DirectionLabel(profile, core::Direction::TopToBottom)));
    actions_.at(kCopyBottomToTop)->setText(ToQtLabel(DirectionLabel(profile, core::Direction::BottomToTop)));

    ShowWindowState(*actions_.at(kProfileDetails), details_->isVisible());
    ShowWindowState(*actions_.at(kAbout), about_->isVisible());
    ShowWindowState(*actions_.at(kTranslateFiles), translateFiles_->isVisible());
    ShowWindowState(*actions_.at(kOptions), options_->isVisible());

    const core::ConversionSwitches switches = state_.settings.Switches();
    actions_.at(kTransliteration)->setChecked(switches.useTransliteration);
    actions_.at(kIgnore)->setChecked(switches.useIgnore);
    actions_.at(kIgnoreText)->setChecked(switches.useIgnoreText);
    actions_.at(kCopyIgnore)->setChecked(switches.copyIgnore);

    actions_.at(kShowWindow)->setEnabled(!isVisible());
    actions_.at(kHideWindow)->setEnabled(isVisible());

    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        QAction* action = actions_.at(ProfileCommand(slot));
        const std::string& name = state_.storage.profileNames[slot];
        action->setText(ToQtLabel(name) + QStringLiteral("\tCtrl+") + QString::number((slot + 1) % 10));
        action->setStatusTip(ToQt(name));
        action->setChecked(slot == document_->CurrentProfileIndex());
    }
}

void MainWindow::RunCommand(std::uint16_t command) {
    PaneEdit* pane = FocusedPane();
    switch (command) {
    case kExit:
        Exit();
        return;
    case kUndo:
        if (pane)
            pane->undo();
        break;
    case kRedo:
        if (pane)
            pane->redo();
        break;
    case kCut:
        if (pane)
            pane->cut();
        break;
    case kCopy:
        if (pane)
            pane->copy();
        break;
    case kPaste:
        if (pane)
            pane->paste();
        break;
    case kDelete:
        if (pane)
            pane->textCursor().removeSelectedText();
        break;
    case kDeleteAll:
        if (pane) {
            pane->selectAll();
            pane->textCursor().removeSelectedText();
        }
        break;
    case kSelectAll:
        if (pane)
            pane->selectAll();
        break;
    case kInsertIgnore:
        document_->InsertIgnore();
        break;
    case kRemoveIgnore:
        document_->RemoveIgnore();
        break;
    case kCopyTopToBottom:
        document_->CopyPane(core::Direction::TopToBottom);
        break;
    case kCopyBottomToTop:
        document_->CopyPane(core::Direction::BottomToTop);
        break;
    case kProfileDetails:
        ToggleWindow(*details_);
        break;
    case kTranslateFiles:
        ToggleWindow(*translateFiles_);
        break;
    case kAbout:
        ToggleWindow(*about_);
        break;
    case kOptions:
        ToggleWindow(*options_);
        break;
    case kTransliteration:
        document_->ToggleSwitch(ConversionSwitch::Transliteration);
        break;
    case kIgnore:
        document_->ToggleSwitch(ConversionSwitch::Ignore);
        break;
    case kIgnoreText:
        document_->ToggleSwitch(ConversionSwitch::IgnoreText);
        break;
    case kCopyIgnore:
        document_->ToggleSwitch(ConversionSwitch::CopyIgnore);
        break;
    case kShowWindow:
        ShowWindow(true);
        break;
    case kHideWindow:
        HideWindow();
        break;
    default:
        if (IsProfileCommand(command))
            document_->SelectProfile(command - kFirstProfile);
        break;
    }
    UpdateCommandStates();
}

void MainWindow::ToggleWindow(QWidget& window) {
    if (window.isVisible()) {
        window.hide();
    } else {
        window.show();
        window.raise();
        window.activateWindow();
    }
}

} // namespace zelvano::app
