// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "General" page (205) of the Options dialog: where the pane texts and the profiles
// are kept, whether the texts are kept at all, start with the desktop session, and the
// interface language.

#include "zelvano/ui/option_bindings.h"
#include "zelvano/ui/options_page.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace zelvano::ui {

class GeneralPage : public OptionsPage {
public:
    GeneralPage(const storage::PersistentState& live, storage::SettingsChanges& changes, QWidget* parent = nullptr);

    void Fill(const OptionsWorkingCopy& working) override;
    void Store(OptionsWorkingCopy& working, storage::SettingsChanges& changes) override;
    void Relocalize(storage::LanguageId language) override;

    // A pane-text name the page stores: a plain file name (no folder part, not "." or
    // "..", at most NAME_MAX bytes), which also serves as a registry value name.
    static bool IsValidTextName(const std::string& name);

private:
    // "Save Text on Exit" governs the text names and the text storage radios.
    void UpdateTextGroup();

    const storage::PersistentState& live_;
    OptionBindings bindings_;
    QCheckBox* saveText_ = nullptr;
    QRadioButton* textInRegistry_ = nullptr;
    QRadioButton* textInFile_ = nullptr;
    QLineEdit* topName_ = nullptr;
    QLineEdit* bottomName_ = nullptr;
};

} // namespace zelvano::ui
