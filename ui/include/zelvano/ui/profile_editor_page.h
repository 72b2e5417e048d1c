// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Profile" page of the Options dialog: the profile editor.
//
// A profile box chooses one of the ten working slots; six tabs edit it: Translation (the
// translation table), Ignore (the four markers and the ignore-text list), Export/Import,
// Copy Profile, Name and Reset. The page edits its own copy of the dialog's working
// profiles and slot names and remembers which slots an edit touched; `store` hands those
// slots and all ten names to the working copy and sets their `profileChanged` flags, so
// Apply publishes exactly the edited slots and Cancel (a fresh `fill`) drops every edit.

#include "zelvano/ui/options_page.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class QComboBox;
class QGroupBox;
class QTabWidget;

namespace zelvano::ui {

class ProfileEditorTab;
class TranslationTab;
class IgnoreTab;
class ExportImportTab;
class CopyProfileTab;
class NameTab;
class ResetTab;

class ProfileEditorPage : public OptionsPage {
    Q_OBJECT
public:
    explicit ProfileEditorPage(storage::LanguageId language, QWidget* parent = nullptr);
    ~ProfileEditorPage() override;

    void Fill(const OptionsWorkingCopy& working) override;
    void Store(OptionsWorkingCopy& working, storage::SettingsChanges& changes) override;
    void Relocalize(storage::LanguageId language) override;
    void ActivationChanged(bool active) override;

    std::size_t EditedSlot() const { return slot_; }
    // The slots edited since the last fill or store.
    const std::array<bool, core::kProfileSlotCount>& EditedSlots() const { return changed_; }

    QComboBox& ProfileBox() { return *profileBox_; }
    QTabWidget& Tabs() { return *tabs_; }
    TranslationTab& Translation() { return *translation_; }
    IgnoreTab& Ignore() { return *ignore_; }
    ExportImportTab& ExportImport() { return *exportImport_; }

private:
    void ChooseProfile(int index);
    // The page's requests.
    void OnTextsChanged();
    void OnReloadProfile();
    void OnProfileChanged();
    void OnCopyProfile(std::size_t source, std::size_t target);
    void OnResetParts(std::uint32_t parts);

    void GiveTabsTheTarget();
    void LoadTabs();
    void SaveTabs();
    void FillProfileBox();

    storage::LanguageId language_;
    core::ProfileSet profiles_;
    std::array<std::string, core::kProfileSlotCount> names_;
    std::array<bool, core::kProfileSlotCount> changed_{};
    std::size_t slot_ = 0;

    QGroupBox* profileGroup_ = nullptr;
    QComboBox* profileBox_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    TranslationTab* translation_ = nullptr;
    IgnoreTab* ignore_ = nullptr;
    ExportImportTab* exportImport_ = nullptr;
    CopyProfileTab* copyProfile_ = nullptr;
    NameTab* name_ = nullptr;
    ResetTab* reset_ = nullptr;
    std::array<ProfileEditorTab*, 6> allTabs_{};
    bool refilling_ = false;
};

} // namespace zelvano::ui
