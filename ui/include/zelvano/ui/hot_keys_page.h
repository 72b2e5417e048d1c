// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Hot Keys" page (207) of the Options dialog: one hot key for each of the five
// actions, and the direction Auto Transliteration takes when the text does not decide it.

#include "zelvano/ui/option_bindings.h"
#include "zelvano/ui/options_page.h"

#include <QKeyCombination>
#include <QKeySequence>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QKeySequenceEdit;
class QRadioButton;

namespace zelvano::ui {

class HotKeysPage : public OptionsPage {
public:
    HotKeysPage(const storage::PersistentState& live, storage::SettingsChanges& changes, QWidget* parent = nullptr);

    void Fill(const OptionsWorkingCopy& working) override;
    void Store(OptionsWorkingCopy& working, storage::SettingsChanges& changes) override;
    void Relocalize(storage::LanguageId language) override;
    void ActivationChanged(bool active) override;

    // Where the desktop gives a program no system-wide keys (Wayland without the desktop
    // portal's global shortcuts), the page says so once and points to `zelvano --action`.
    void SetGlobalKeysAvailable(bool available);

    // Told whenever the hot-key field starts or stops taking keys (it has the focus in the
    // active window): meanwhile the program's own system-wide keys must be released, or
    // they would take the very chords the user types.
    void SetEditingHandler(std::function<void(bool editing)> handler);
    bool Editing() const { return editing_; }

    QComboBox& actions() { return *actions_; }
    QKeySequenceEdit& KeyField() { return *field_; }

private:
    // Items 0 and 1 of the action list and the two radio buttons: the current profile's
    // direction labels. The list keeps its selection.
    void Initialise();
    void SelectAction(int index);
    // The field into the selected action's entry; sets hotKeysChanged on a real change. A
    // chord another action had moves here, and that action is left without one.
    void StoreField();
    void ShowEntry();
    // A chord typed into the field: shown as it will be stored, or refused with a note.
    void ChordTyped(QKeyCombination combination);
    // Esc: the field gets back what it showed when it took the focus, and gives the focus
    // to the action list, so a further Esc closes the dialog.
    void CancelEditing();
    void SetEditing(bool editing);
    void ShowNote(const QString& text);
    QString Message(std::uint16_t id, const char* fallback) const;

    const storage::PersistentState& live_;
    storage::SettingsChanges& changes_;
    OptionBindings bindings_;
    std::array<storage::HotKeyBinding, storage::kHotKeyCount> entries_{};
    int selected_ = -1;      // at first no action is selected
    QKeySequence atFocusIn_; // what the field showed when it took the focus
    bool refilling_ = false;
    bool editing_ = false;
    std::function<void(bool)> editingHandler_;
    storage::LanguageId language_ = storage::kDefaultLanguage;
    QComboBox* actions_ = nullptr;
    QKeySequenceEdit* field_ = nullptr;
    QRadioButton* topToBottom_ = nullptr;
    QRadioButton* bottomToTop_ = nullptr;
    QLabel* globalKeysNote_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace zelvano::ui
