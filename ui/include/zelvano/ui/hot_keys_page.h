#pragma once
// The "Hot Keys" page (207) of the Options dialog: one hot key for each of the five
// actions, and the direction Auto Transliteration takes when the text does not decide it.

#include "zelvano/ui/option_bindings.h"
#include "zelvano/ui/options_page.h"

#include <QKeySequence>

#include <array>

class QComboBox;
class QLabel;
class QKeySequenceEdit;
class QRadioButton;

namespace zelvano::ui {

class HotKeysPage : public OptionsPage {
public:
    HotKeysPage(const storage::PersistentState& live, storage::SettingsChanges& changes, QWidget* parent = nullptr);

    void fill(const OptionsWorkingCopy& working) override;
    void store(OptionsWorkingCopy& working, storage::SettingsChanges& changes) override;
    void relocalize(storage::LanguageId language) override;
    void activationChanged(bool active) override;

    // Where the desktop gives a program no system-wide keys (Wayland without the desktop
    // portal's global shortcuts), the page says so once and points to `zelvano --action`.
    void setGlobalKeysAvailable(bool available);

    QComboBox& actions() { return *actions_; }
    QKeySequenceEdit& hotKeyField() { return *field_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Items 0 and 1 of the action list and the two radio buttons: the current profile's
    // direction labels. The list keeps its selection.
    void initialise();
    void selectAction(int index);
    // The field into the selected action's entry; sets hotKeysChanged on a real change.
    void storeField();
    void showEntry();
    // A key the user finished typing, as it will be stored.
    void normaliseField();

    const storage::PersistentState& live_;
    storage::SettingsChanges& changes_;
    OptionBindings bindings_;
    std::array<storage::HotKeyBinding, storage::kHotKeyCount> entries_{};
    int selected_ = -1;  // at first no action is selected
    QKeySequence shown_; // what the field showed after the last finished key
    bool refilling_ = false;
    QComboBox* actions_ = nullptr;
    QKeySequenceEdit* field_ = nullptr;
    QRadioButton* topToBottom_ = nullptr;
    QRadioButton* bottomToTop_ = nullptr;
    QLabel* globalKeysNote_ = nullptr;
};

} // namespace zelvano::ui
