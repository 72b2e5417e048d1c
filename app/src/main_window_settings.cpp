// SPDX-License-Identifier: GPL-3.0-or-later
// Applying the settings after Options' Apply, and the texts of the interface language.
#include "main_window.h"

#include "about_box.h"
#include "command_ids.h"
#include "interface_text.h"
#include "pane_edit.h"
#include "profile_details_window.h"
#include "window_geometry.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/options_dialog.h"
#include "zelvano/ui/translate_files_dialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>

namespace zelvano::app {

using namespace ids;

void MainWindow::Localize() {
    toolkitTranslation_.Apply(state_.interfaceLanguage);
    const resources::InterfaceStrings strings(state_.interfaceLanguage);
    ui::LocalizeWindow(this, kMainWindow, strings);
    ui::LocalizeMenu(statusMenu_, kStatusBarMenu, strings);
    ui::LocalizeMenu(trayMenu_, kTrayMenu, strings);
    // Show and Hide appear only in the tray menu, whose items follow these actions.
    for (const std::uint16_t id : std::initializer_list<std::uint16_t>{kShowWindow, kHideWindow})
        actions_.at(id)->setText(ToQt(ControlText(state_, id)));
    ui::LocalizeMenu(paneMenu_, kPaneMenu, strings);
    about_->Localize();
    details_->Localize();
    options_->Relocalize();
    translateFiles_->Localize();
    statusPanes_.at(kStatusIdleText)->setText(ToQt(MessageText(state_, kStatusIdleText, " ")));
    for (auto& [id, action] : actions_) {
        if (IsProfileCommand(id))
            continue;
        const auto prompt = resources::CommandPrompt(strings, id);
        action->setStatusTip(prompt ? QString::fromStdU16String(*prompt) : QString());
    }
    document_->RefreshCounts();
    ShowCaption(document_->CaptionText());
    ShowGroupTitles(document_->CurrentProfile().LangTop, document_->CurrentProfile().LangBottom);
    UpdateCommandStates();
}

void MainWindow::ApplyFonts() {
    const QFont base = QApplication::font();
    top_->setFont(FontFromLogFont(state_.settings.topFont, base));
    bottom_->setFont(FontFromLogFont(state_.settings.bottomFont, base));
    details_->SetListingFont(FontFromLogFont(state_.settings.detailsFont, base));
}

void MainWindow::ApplySettings() {
    storage::SettingsChanges& changes = state_.changes;
    const storage::Settings& settings = state_.settings;
    // Qt re-wraps a text box in place, keeping its text unconverted, so a changed "Wrap
    // words" needs no new boxes; "Scroll text" is read at each edit.
    top_->SetWrapWords(settings.wrapWords != 0);
    bottom_->SetWrapWords(settings.wrapWords != 0);
    if (changes.controlsChanged || changes.fontsChanged)
        ApplyFonts();
    if (changes.profileChanged[state_.profiles.current]) {
        document_->ReconvertFromFocus();
        ShowGroupTitles(document_->CurrentProfile().LangTop, document_->CurrentProfile().LangBottom);
    }
    ApplyTaskBarRule();
    UpdateTray();
    ShowStatusTexts(document_->StatusPaneTexts());
    ShowCaption(document_->CaptionText());
    if (changes.hotKeysChanged)
        RegisterHotKeys();
    ApplyZOrder();
    if (changes.languageChanged)
        Localize();
    changes.Clear();
}

} // namespace zelvano::app
