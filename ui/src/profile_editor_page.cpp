// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/profile_editor_page.h"

#include "profile_action_tabs.h"
#include "profile_list_tabs.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/resources/string_ids.h"
#include "zelvano/ui/localizer.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zelvano::ui {
namespace {

constexpr int kPageId = ids::profile_page::kWindow;
constexpr int kProfileGroup = ids::profile_page::kProfileGroup;
constexpr int kProfileBox = ids::profile_page::kProfileBox;
constexpr int kTabControl = ids::profile_page::kTabs;

} // namespace

ProfileEditorPage::ProfileEditorPage(storage::LanguageId language, QWidget* parent)
    : OptionsPage(parent), language_(language), profiles_(core::BuiltinProfileSet()),
      names_(storage::StorageSettings::DefaultProfileNames()) {
    SetWindowId(this, kPageId);
    profileGroup_ = new QGroupBox(this);
    SetControlId(profileGroup_, kProfileGroup);
    profileBox_ = new QComboBox(profileGroup_);
    SetControlId(profileBox_, kProfileBox);
    auto* groupLayout = new QHBoxLayout(profileGroup_);
    groupLayout->addWidget(profileBox_, 1);

    tabs_ = new QTabWidget(this);
    SetControlId(tabs_, kTabControl);
    // Every tab stays in sight: the dialog grows to the tab bar's width in any language
    // instead of hiding the last tabs behind scroll arrows.
    tabs_->setUsesScrollButtons(false);
    translation_ = new TranslationTab(tabs_);
    ignore_ = new IgnoreTab(tabs_);
    exportImport_ = new ExportImportTab(tabs_);
    copyProfile_ = new CopyProfileTab(tabs_);
    name_ = new NameTab(tabs_);
    reset_ = new ResetTab(tabs_);
    allTabs_ = {translation_, ignore_, exportImport_, copyProfile_, name_, reset_};
    for (ProfileEditorTab* tab : allTabs_) {
        SetWindowId(tab, tab->WindowIdentifier());
        tabs_->addTab(tab, QString());
        connect(tab, &ProfileEditorTab::TextsChanged, this, &ProfileEditorPage::OnTextsChanged);
        connect(tab, &ProfileEditorTab::ReloadProfile, this, &ProfileEditorPage::OnReloadProfile);
        connect(tab, &ProfileEditorTab::ProfileChanged, this, &ProfileEditorPage::OnProfileChanged);
        connect(tab, &ProfileEditorTab::CopyProfile, this, &ProfileEditorPage::OnCopyProfile);
        connect(tab, &ProfileEditorTab::ResetParts, this, &ProfileEditorPage::OnResetParts);
    }
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this](int index) { tabs_->setAccessibleName(tabs_->tabText(index)); });

    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(profileGroup_, 1);
    profileRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(profileRow);
    layout->addWidget(tabs_, 1);

    connect(profileBox_, &QComboBox::currentIndexChanged, this, &ProfileEditorPage::ChooseProfile);

    GiveTabsTheTarget();
    Relocalize(language_);
    LoadTabs();
    tabs_->setCurrentIndex(0);
}

ProfileEditorPage::~ProfileEditorPage() {
    // The tabs' lists show the rows this page owns: they go before the rows do.
    delete tabs_;
}

void ProfileEditorPage::Fill(const OptionsWorkingCopy& working) {
    profiles_ = working.profiles;
    names_ = working.storage.profileNames;
    changed_ = {};
    GiveTabsTheTarget();
    OnTextsChanged();
    LoadTabs();
}

void ProfileEditorPage::Store(OptionsWorkingCopy& working, storage::SettingsChanges& changes) {
    SaveTabs();
    for (std::size_t i = 0; i < core::kProfileSlotCount; ++i) {
        if (!changed_[i])
            continue;
        working.profiles.profiles[i] = profiles_.profiles[i];
        changes.profileChanged[i] = true;
    }
    working.storage.profileNames = names_;
    // The working copy now holds every edit: the next Apply publishes only new ones.
    changed_ = {};
}

void ProfileEditorPage::Relocalize(storage::LanguageId language) {
    language_ = language;
    const resources::InterfaceStrings strings(language);
    LocalizeWindow(this, kPageId, strings, LocalizeParts::Children);
    for (ProfileEditorTab* tab : allTabs_) {
        tab->SetLanguage(language);
        LocalizeWindow(tab, tab->WindowIdentifier(), strings, LocalizeParts::Children);
    }
    OnTextsChanged();
}

void ProfileEditorPage::ActivationChanged(bool active) {
    for (ProfileEditorTab* tab : allTabs_)
        tab->SetActive(active);
}

void ProfileEditorPage::ChooseProfile(int index) {
    if (refilling_ || index < 0 || static_cast<std::size_t>(index) >= core::kProfileSlotCount)
        return;
    SaveTabs();
    slot_ = static_cast<std::size_t>(index);
    GiveTabsTheTarget();
    LoadTabs();
}

void ProfileEditorPage::OnTextsChanged() {
    FillProfileBox();
    tabs_->setAccessibleName(tabs_->tabText(tabs_->currentIndex()));
    profileBox_->setAccessibleName(profileGroup_->title());
    translation_->List().setAccessibleName(tabs_->tabText(tabs_->indexOf(translation_)));
    for (ProfileEditorTab* tab : allTabs_)
        tab->RunTextsStep();
}

void ProfileEditorPage::OnReloadProfile() {
    LoadTabs();
    OnTextsChanged();
    OnProfileChanged();
}

void ProfileEditorPage::OnProfileChanged() {
    changed_[slot_] = true;
}

void ProfileEditorPage::OnCopyProfile(std::size_t source, std::size_t target) {
    if (source >= core::kProfileSlotCount || target >= core::kProfileSlotCount || source == target)
        return;
    profiles_.profiles[target] = profiles_.profiles[source];
    OnTextsChanged();
    LoadTabs();
    changed_[target] = true;
}

void ProfileEditorPage::OnResetParts(std::uint32_t parts) {
    core::Profile& profile = profiles_.profiles[slot_];
    if ((parts & ResetPart::Translation) != 0)
        core::ResetTranslation(slot_, profile);
    if ((parts & ResetPart::IgnoreMarkers) != 0)
        core::ResetIgnoreMarkers(slot_, profile);
    if ((parts & ResetPart::IgnoreText) != 0)
        core::ResetIgnoreText(slot_, profile);
    if ((parts & ResetPart::Name) != 0) {
        core::ResetLanguages(slot_, profile);
        names_[slot_] = std::string(core::BuiltinProfileName(slot_));
    }
    // All texts, not only the profile box: a reset name also shows in the Copy Profile lists.
    OnTextsChanged();
    LoadTabs();
    changed_[slot_] = true;
}

void ProfileEditorPage::GiveTabsTheTarget() {
    const ProfileEditTarget target{&profiles_.profiles[slot_], &names_, slot_};
    for (ProfileEditorTab* tab : allTabs_)
        tab->SetTarget(target);
}

void ProfileEditorPage::LoadTabs() {
    GiveTabsTheTarget();
    for (ProfileEditorTab* tab : allTabs_)
        tab->Load();
}

void ProfileEditorPage::SaveTabs() {
    GiveTabsTheTarget();
    for (ProfileEditorTab* tab : allTabs_)
        tab->Save();
}

void ProfileEditorPage::FillProfileBox() {
    refilling_ = true;
    profileBox_->clear();
    for (const std::string& name : names_)
        profileBox_->addItem(QString::fromStdString(name));
    profileBox_->setCurrentIndex(static_cast<int>(slot_));
    refilling_ = false;
}

} // namespace zelvano::ui
