// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "View" page (206) of the Options dialog: caption, status bar, tray and task-bar
// choices, the window placement, wrapping and scrolling, and the three fonts.

#include "zelvano/ui/option_bindings.h"
#include "zelvano/ui/options_page.h"

#include <array>
#include <functional>
#include <optional>

class QFont;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zelvano::ui {

class ViewPage : public OptionsPage {
public:
    ViewPage(const storage::PersistentState& live, storage::SettingsChanges& changes, QWidget* parent = nullptr);

    void Fill(const OptionsWorkingCopy& working) override;
    void Store(OptionsWorkingCopy& working, storage::SettingsChanges& changes) override;
    void Relocalize(storage::LanguageId language) override;
    void ActivationChanged(bool active) override;

    enum FontSlot { kTopFont = 0, kBottomFont = 1, kDetailsFont = 2 };
    // Opens the font chooser for one font; a confirmed font that differs from the working
    // one replaces it and sets fontsChanged at once.
    void ChooseFont(FontSlot slot);

    // Whether the window system can keep a window above or below the others: without it
    // "On Top" and "On Bottom" are disabled and a line says why.
    static bool WindowSystemHonoursStacking(const QString& platformName);
    void SetStackingAvailable(bool available);

private:
    void WriteDescriptions();
    void LabelFontButtons();

    const storage::PersistentState& live_;
    storage::SettingsChanges& changes_;
    storage::LanguageId language_;
    OptionBindings bindings_;
    std::array<storage::LogFontA, 3> fonts_{};
    std::array<QLineEdit*, 3> descriptions_{};
    std::array<QPushButton*, 3> fontButtons_{};
    QRadioButton* onTop_ = nullptr;
    QRadioButton* onBottom_ = nullptr;
    QLabel* stackingNote_ = nullptr;
};

} // namespace zelvano::ui
