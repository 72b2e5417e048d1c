// SPDX-License-Identifier: GPL-3.0-or-later
// The hot-key actions of the main window: converting the focused text of this or another
// program, Show/Hide and Copy Ignore.
#include "zelvano/platform/diagnostics.h"
#include "command_ids.h"
#include "interface_text.h"
#include "main_window.h"
#include "pane_edit.h"
#include "tray_icon.h"

#include "zelvano/core/engine.h"
#include "zelvano/platform/desktop_hot_keys.h"
#include "zelvano/ui/hot_keys_page.h"
#include "zelvano/ui/options_dialog.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace zelvano::app {
namespace {

core::Direction FallbackDirection(const storage::Settings& settings) {
    return settings.autoDirection == 1 ? core::Direction::BottomToTop : core::Direction::TopToBottom;
}

// The engine stops at a U+0000; text from another program may hold one, and what follows
// it must not be lost. A conversion stream takes each part as a text of its own.
std::u16string ConvertWhole(std::u16string_view text, core::Direction direction, const core::Profile& profile,
                            const core::ConversionSwitches& switches) {
    std::u16string out;
    core::ConversionStream stream(profile, direction, switches);
    stream.Feed(text, out);
    stream.Finish(out);
    return out;
}

// The conversion a hot key asks for, with copies of the current profile and switches, so
// it can run on another thread while the user edits the profiles.
platform::TextConversion ConversionFor(HotKeyAction action, const core::Profile& profile,
                                       const core::ConversionSwitches& switches, core::Direction fallback) {
    return [action, profile, switches, fallback](std::u16string_view text) {
        const core::Direction direction = action == HotKeyAction::TopToBottom ? core::Direction::TopToBottom
                                          : action == HotKeyAction::BottomToTop
                                              ? core::Direction::BottomToTop
                                              : core::ResolveAutoDirection(text, profile, fallback);
        return ConvertWhole(text, direction, profile, switches);
    };
}

// Platforms without a desktop (offscreen tests) get neither system-wide keys nor the
// accessibility bus.
bool HasDesktop() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

} // namespace

void MainWindow::StartHotKeys() {
    // The first application of the settings registers the keys.
    InstallHotKeyService(HasDesktop() ? platform::CreateDesktopHotKeyService()
                                      : std::make_unique<platform::NoHotKeyService>());
    if (HasDesktop()) {
        selectionPaste_ = platform::CreateSelectionPaste();
        foreignText_ = platform::CreateAccessibleForeignText(selectionPaste_ != nullptr);
    }
}

void MainWindow::UseForeignText(std::unique_ptr<platform::ForeignText> foreignText,
                                std::unique_ptr<platform::SelectionPaste> selectionPaste) {
    // The old thread ends before the clipboard path its answers may use.
    foreignText_.reset();
    selectionPaste_ = std::move(selectionPaste);
    foreignText_ = std::move(foreignText);
}

void MainWindow::InstallHotKeyService(std::unique_ptr<platform::HotKeyService> service) {
    hotKeys_ = std::move(service);
    hotKeys_->SetActivationHandler([this](int id) {
        if (const auto action = HotKeyActionFromId(id))
            RunHotKeyAction(*action);
    });
    // While the Hot Keys page's field takes keys, the program's own keys are released, so
    // the user can type a chord that is already one of them (to move it to another action).
    ui::HotKeysPage& page = options_->HotKeys();
    page.SetEditingHandler([this](bool editing) {
        if (hotKeys_)
            hotKeys_->SetSuspended(editing);
    });
    hotKeys_->SetSuspended(page.Editing());
}

void MainWindow::UseHotKeyService(std::unique_ptr<platform::HotKeyService> service) {
    InstallHotKeyService(std::move(service));
    RegisterHotKeys();
}

void MainWindow::StopHotKeys() {
    options_->HotKeys().SetEditingHandler({});
}

void MainWindow::RegisterHotKeys() {
    options_->HotKeys().SetGlobalKeysAvailable(hotKeys_->GlobalHotKeysAvailable());
    static_assert(storage::kHotKeyCount == platform::kHotKeySlotCount);
    // Desktops that list the program's keys (the portal) show these beside them.
    std::array<std::string, platform::kHotKeySlotCount> descriptions;
    for (std::size_t slot = 0; slot < descriptions.size(); ++slot)
        descriptions[slot] = MessageText(state_, static_cast<std::uint16_t>(ids::kFirstHotKeyDescription + slot));
    hotKeys_->SetDescriptions(std::move(descriptions));
    // A key another program holds stays without effect, silently.
    hotKeys_->RegisterAll(state_.settings.hotKeys);
}

void MainWindow::RunHotKeyAction(HotKeyAction action) {
    diag::Log(diag::Category::HotKeys, "action " + std::to_string(static_cast<int>(action)) + " pressed");
    switch (action) {
    case HotKeyAction::TopToBottom:
    case HotKeyAction::BottomToTop:
    case HotKeyAction::Auto:
        ConvertForeignText(action);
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

void MainWindow::ConvertForeignText(HotKeyAction action) {
    // The program's own pane is converted directly, with the same undo step a paste makes.
    if (QApplication::activeWindow() == this) {
        if (PaneEdit* pane = FocusedPane()) {
            diag::Log(diag::Category::HotKeys, "converted in Zelvano's own pane");
            ConvertOwnPane(*pane, action);
            return;
        }
    }
    if (!foreignText_) {
        diag::Log(diag::Category::HotKeys, "skipped: no accessibility bus to reach the focused text");
        return;
    }
    auto convert =
        ConversionFor(action, document_->CurrentProfile(), context_.Switches(), FallbackDirection(state_.settings));
    using Outcome = platform::ForeignText::Outcome;
    // The answer comes on the accessibility thread, which reads nothing of this window: the
    // clipboard path is looked at here, and used again only from this window's own loop.
    // The thread is joined before the window goes (see ~MainWindow), so no answer can
    // arrive at a window being destroyed.
    const bool canPaste = selectionPaste_ != nullptr;
    foreignText_->ConvertFocused(convert, [this, canPaste, convert](Outcome outcome, std::u16string replacement) {
        static constexpr const char* kOutcomes[] = {
            "converted over the accessibility bus", "skipped: the focused text is not editable",
            "no focused text on the accessibility bus", "the field cannot be edited over the bus: its passage is selected"};
        diag::Log(diag::Category::HotKeys, kOutcomes[static_cast<int>(outcome)]);
        if (!canPaste) {
            if (outcome == Outcome::Selected || outcome == Outcome::NoTarget)
                diag::Log(diag::Category::Clipboard, "skipped: no clipboard fallback here (not X11)");
            return;
        }
        // A field the bus can read but not edit has its passage selected: the conversion
        // is pasted over it. No focused text on the bus: on X11 the selection is converted
        // through the clipboard instead.
        if (outcome == Outcome::Selected) {
            diag::Log(diag::Category::Clipboard, "pasting the conversion over the selected passage");
            QMetaObject::invokeMethod(
                this,
                [this, text = std::move(replacement)] {
                    if (selectionPaste_)
                        selectionPaste_->PasteText(text);
                },
                Qt::QueuedConnection);
        } else if (outcome == Outcome::NoTarget) {
            diag::Log(diag::Category::Clipboard, "converting the selection through the clipboard");
            QMetaObject::invokeMethod(
                this,
                [this, convert] {
                    if (selectionPaste_)
                        selectionPaste_->ConvertSelection(convert);
                },
                Qt::QueuedConnection);
        }
    });
}

void MainWindow::ConvertOwnPane(PaneEdit& pane, HotKeyAction action) {
    QTextCursor cursor = pane.textCursor();
    const bool hadSelection = cursor.hasSelection();
    if (!hadSelection)
        cursor.select(QTextCursor::Document);
    const std::u16string input = PaneTextFromQt(cursor.selection().toPlainText());
    if (input.empty())
        return;
    const auto convert =
        ConversionFor(action, document_->CurrentProfile(), context_.Switches(), FallbackDirection(state_.settings));
    const std::u16string output = convert(input);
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
