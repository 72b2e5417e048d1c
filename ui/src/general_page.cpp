// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/general_page.h"

#include "zelvano/resources/string_ids.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/options_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <climits>

namespace zelvano::ui {
GeneralPage::GeneralPage(const storage::PersistentState& live, storage::SettingsChanges&, QWidget* parent)
    : OptionsPage(parent), live_(live) {
    setObjectName(QStringLiteral("GeneralPage"));

    // Storage: Text and Profiles.
    QGroupBox* storageGroup = NewControl<QGroupBox>(this, ids::general_page::kStorageGroup);
    QGroupBox* textGroup = NewControl<QGroupBox>(storageGroup, ids::general_page::kTextGroup);
    saveText_ = new QCheckBox(textGroup);
    SetControlId(saveText_, ids::general_page::kSaveText);
    textInRegistry_ = NewControl<QRadioButton>(textGroup, ids::general_page::kTextInRegistry);
    textInFile_ = NewControl<QRadioButton>(textGroup, ids::general_page::kTextInFile);
    auto* topLabel = new QLabel(textGroup);
    SetControlId(topLabel, ids::general_page::kTopLabel);
    topName_ = new QLineEdit(textGroup);
    SetControlId(topName_, ids::general_page::kTopName);
    auto* bottomLabel = new QLabel(textGroup);
    SetControlId(bottomLabel, ids::general_page::kBottomLabel);
    bottomName_ = new QLineEdit(textGroup);
    SetControlId(bottomName_, ids::general_page::kBottomName);
    topLabel->setBuddy(topName_);
    bottomLabel->setBuddy(bottomName_);
    // A name is one file name: no folder part can be typed.
    for (QLineEdit* edit : {topName_, bottomName_}) {
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^/\\x0]*")), edit));
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 16);
    }
    auto* textLayout = new QGridLayout(textGroup);
    textLayout->addWidget(saveText_, 0, 0, 1, 2);
    textLayout->addWidget(textInRegistry_, 1, 0, 1, 2);
    textLayout->addWidget(textInFile_, 2, 0, 1, 2);
    textLayout->addWidget(topLabel, 3, 0);
    textLayout->addWidget(topName_, 3, 1);
    textLayout->addWidget(bottomLabel, 4, 0);
    textLayout->addWidget(bottomName_, 4, 1);

    QGroupBox* profilesGroup = NewControl<QGroupBox>(storageGroup, ids::general_page::kProfilesGroup);
    QRadioButton* profilesInRegistry = NewControl<QRadioButton>(profilesGroup, ids::general_page::kProfilesInRegistry);
    QRadioButton* profilesInFile = NewControl<QRadioButton>(profilesGroup, ids::general_page::kProfilesInFile);
    auto* profilesLayout = new QVBoxLayout(profilesGroup);
    profilesLayout->addWidget(profilesInRegistry);
    profilesLayout->addWidget(profilesInFile);

    auto* storageLayout = new QVBoxLayout(storageGroup);
    storageLayout->addWidget(textGroup);
    storageLayout->addWidget(profilesGroup);
    storageLayout->addStretch(1);

    // Load on Start Up.
    QGroupBox* startGroup = NewControl<QGroupBox>(this, ids::general_page::kStartGroup);
    QRadioButton* startNo = NewControl<QRadioButton>(startGroup, ids::general_page::kStartNo);
    QRadioButton* startShown = NewControl<QRadioButton>(startGroup, ids::general_page::kStartShown);
    QRadioButton* startHidden = NewControl<QRadioButton>(startGroup, ids::general_page::kStartHidden);
    auto* startLayout = new QVBoxLayout(startGroup);
    for (QRadioButton* button : {startNo, startShown, startHidden})
        startLayout->addWidget(button);

    // Language; Belarusian has no texts and cannot be chosen.
    QGroupBox* languageGroup = NewControl<QGroupBox>(this, ids::general_page::kLanguageGroup);
    QRadioButton* english = NewControl<QRadioButton>(languageGroup, ids::general_page::kEnglish);
    QRadioButton* russian = NewControl<QRadioButton>(languageGroup, ids::general_page::kRussian);
    QRadioButton* belarusian = NewControl<QRadioButton>(languageGroup, ids::general_page::kBelarusian);
    QRadioButton* translit = NewControl<QRadioButton>(languageGroup, ids::general_page::kTranslit);
    belarusian->setEnabled(false);
    auto* languageLayout = new QVBoxLayout(languageGroup);
    for (QRadioButton* button : {english, russian, belarusian, translit})
        languageLayout->addWidget(button);

    auto* right = new QVBoxLayout;
    right->addWidget(startGroup);
    right->addWidget(languageGroup);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(storageGroup, 1);
    layout->addLayout(right, 1);

    connect(saveText_, &QCheckBox::toggled, this, &GeneralPage::UpdateTextGroup);

    bindings_.Check(
        saveText_, [](auto& w) -> auto& { return w.settings.saveTextOnExit; });
    bindings_.IndexRadios(
        {textInRegistry_, textInFile_}, [](auto& w) -> auto& { return w.storage.textStorage; });
    bindings_.IndexRadios(
        {profilesInRegistry, profilesInFile}, [](auto& w) -> auto& { return w.storage.profilesStorage; });
    bindings_.IndexRadios(
        {startNo, startShown, startHidden}, [](auto& w) -> auto& { return w.settings.loadOnStartUp; });
    // A language none of the four shows as English, and storing then selects English.
    bindings_.Radios<>(
        {english, russian, belarusian, translit},
        std::vector<storage::LanguageId>{storage::kLanguageEnglish, storage::kLanguageRussian,
                                         storage::kLanguageBelarusian, storage::kLanguageTranslit},
        [](auto& w) -> auto& { return w.interfaceLanguage; }, 0);
}

bool GeneralPage::IsValidTextName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() <= NAME_MAX;
}

void GeneralPage::Fill(const OptionsWorkingCopy& working) {
    bindings_.Fill(working);
    topName_->setText(QString::fromStdString(working.storage.textNames[0]));
    bottomName_->setText(QString::fromStdString(working.storage.textNames[1]));
    UpdateTextGroup();
}

void GeneralPage::Store(OptionsWorkingCopy& working, storage::SettingsChanges& changes) {
    bindings_.Store(working);
    // The names are stored together: an unusable name, or one name for both panes (the
    // bottom text would overwrite the top one), keeps the names as they were.
    const std::string top = topName_->text().toStdString();
    const std::string bottom = bottomName_->text().toStdString();
    if (IsValidTextName(top) && IsValidTextName(bottom) && top != bottom) {
        working.storage.textNames = {top, bottom};
    } else {
        topName_->setText(QString::fromStdString(working.storage.textNames[0]));
        bottomName_->setText(QString::fromStdString(working.storage.textNames[1]));
    }
    if (working.interfaceLanguage != live_.interfaceLanguage)
        changes.languageChanged = true;
}

void GeneralPage::Relocalize(storage::LanguageId language) {
    LocalizeWindow(this, kGeneralPageId, language);
    OptionBindings::NameControlsAfterLabels(this);
}

void GeneralPage::UpdateTextGroup() {
    const bool enabled = saveText_->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{textInRegistry_, textInFile_, topName_, bottomName_})
        widget->setEnabled(enabled);
}

} // namespace zelvano::ui
