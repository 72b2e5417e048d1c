// The hot-key actions of the main window: converting the focused text, Show/Hide and
// Copy Ignore.
#include "command_ids.h"
#include "main_window.h"
#include "pane_edit.h"
#include "tray_icon.h"

#include "zelvano/core/engine.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace zelvano::app {
namespace {

Direction FallbackDirection(const storage::Settings& settings) {
    return settings.autoDirection == 1 ? Direction::BottomToTop : Direction::TopToBottom;
}

} // namespace

void MainWindow::RunHotKeyAction(HotKeyAction action) {
    switch (action) {
    case HotKeyAction::TopToBottom:
    case HotKeyAction::BottomToTop:
    case HotKeyAction::Auto:
        ConvertFocusedText(action);
        return;
    case HotKeyAction::ShowHide:
        if (isVisible() && !isMinimized()) {
            HideWindow();
        } else {
            ShowWindow(false);
        }
        return;
    case HotKeyAction::CopyIgnore:
        RunCommand(ids::kCopyIgnore);
        return;
    }
}

bool MainWindow::ShowIfUnreachable() {
    if (isVisible() || (tray_->Shown() && tray_->Accepted()))
        return false;
    ShowWindow(false);
    return true;
}

void MainWindow::ConvertFocusedText(HotKeyAction action) {
    // The program's own pane is converted directly, with the same undo step a paste makes.
    if (QApplication::activeWindow() == this) {
        if (PaneEdit* pane = FocusedPane()) {
            ConvertOwnPane(*pane, action);
            return;
        }
    }
}

void MainWindow::ConvertOwnPane(PaneEdit& pane, HotKeyAction action) {
    QTextCursor cursor = pane.textCursor();
    const bool hadSelection = cursor.hasSelection();
    if (!hadSelection)
        cursor.select(QTextCursor::Document);
    const std::u16string input = PaneTextFromQt(cursor.selection().toPlainText());
    if (input.empty())
        return;
    const Profile& profile = document_->CurrentProfile();
    const Direction direction = action == HotKeyAction::TopToBottom ? Direction::TopToBottom
                                : action == HotKeyAction::BottomToTop
                                    ? Direction::BottomToTop
                                    : ResolveAutoDirection(input, profile, FallbackDirection(state_.settings));
    const std::u16string output = Convert(input, direction, profile, context_.Switches());
    if (output == input)
        return;
    const int start = cursor.selectionStart();
    const QString replacement = QtTextFromPane(output);
    cursor.insertText(replacement);
    if (hadSelection) {
        // The converted passage stays selected, as the passage it replaced was.
        cursor.setPosition(start);
        cursor.setPosition(start + static_cast<int>(replacement.size()), QTextCursor::KeepAnchor);
        pane.setTextCursor(cursor);
    }
}

} // namespace zelvano::app
