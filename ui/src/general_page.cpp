#include "zelvano/ui/general_page.h"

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

    // Storage (1084): Text (1085) and Profiles (1088).
    QGroupBox* storageGroup = NewControl<QGroupBox>(this, 1084);
    QGroupBox* textGroup = NewControl<QGroupBox>(storageGroup, 1085);
    saveText_ = new QCheckBox(textGroup);
    SetControlId(saveText_, 1083);
    textInRegistry_ = NewControl<QRadioButton>(textGroup, 1086);
    textInFile_ = NewControl<QRadioButton>(textGroup, 1087);
    auto* topLabel = new QLabel(textGroup);
    SetControlId(topLabel, 1091);
    topName_ = new QLineEdit(textGroup);
    SetControlId(topName_, 1093);
    auto* bottomLabel = new QLabel(textGroup);
    SetControlId(bottomLabel, 1092);
    bottomName_ = new QLineEdit(textGroup);
    SetControlId(bottomName_, 1094);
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

    QGroupBox* profilesGroup = NewControl<QGroupBox>(storageGroup, 1088);
    QRadioButton* profilesInRegistry = NewControl<QRadioButton>(profilesGroup, 1089);
    QRadioButton* profilesInFile = NewControl<QRadioButton>(profilesGroup, 1090);
    auto* profilesLayout = new QVBoxLayout(profilesGroup);
    profilesLayout->addWidget(profilesInRegistry);
    profilesLayout->addWidget(profilesInFile);

    auto* storageLayout = new QVBoxLayout(storageGroup);
    storageLayout->addWidget(textGroup);
    storageLayout->addWidget(profilesGroup);
    storageLayout->addStretch(1);

    // Load on Start Up (1079).
    QGroupBox* startGroup = NewControl<QGroupBox>(this, 1079);
    QRadioButton* startNo = NewControl<QRadioButton>(startGroup, 1080);
    QRadioButton* startShown = NewControl<QRadioButton>(startGroup, 1081);
    QRadioButton* startHidden = NewControl<QRadioButton>(startGroup, 1082);
    auto* startLayout = new QVBoxLayout(startGroup);
    for (QRadioButton* button : {startNo, startShown, startHidden})
        startLayout->addWidget(button);

    // Language (1043); Belarusian has no texts and cannot be chosen.
    QGroupBox* languageGroup = NewControl<QGroupBox>(this, 1043);
    QRadioButton* english = NewControl<QRadioButton>(languageGroup, 1044);
    QRadioButton* russian = NewControl<QRadioButton>(languageGroup, 1045);
    QRadioButton* belarusian = NewControl<QRadioButton>(languageGroup, 1046);
    QRadioButton* translit = NewControl<QRadioButton>(languageGroup, 1047);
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

    connect(saveText_, &QCheckBox::toggled, this, &GeneralPage::updateTextGroup);

    bindings_.check(
        saveText_, [](auto& w) -> auto& { return w.settings.saveTextOnExit; });
    bindings_.indexRadios(
        {textInRegistry_, textInFile_}, [](auto& w) -> auto& { return w.storage.textStorage; });
    bindings_.indexRadios(
        {profilesInRegistry, profilesInFile}, [](auto& w) -> auto& { return w.storage.profilesStorage; });
    bindings_.indexRadios(
        {startNo, startShown, startHidden}, [](auto& w) -> auto& { return w.settings.loadOnStartUp; });
    // A language none of the four shows as English, and storing then selects English.
    bindings_.radios<>(
        {english, russian, belarusian, translit},
        std::vector<storage::LanguageId>{storage::kLanguageEnglish, storage::kLanguageRussian,
                                         storage::kLanguageBelarusian, storage::kLanguageTranslit},
        [](auto& w) -> auto& { return w.interfaceLanguage; }, 0);
}

bool GeneralPage::isValidTextName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() <= NAME_MAX;
}

void GeneralPage::fill(const OptionsWorkingCopy& working) {
    bindings_.fill(working);
    topName_->setText(QString::fromStdString(working.storage.textNames[0]));
    bottomName_->setText(QString::fromStdString(working.storage.textNames[1]));
    updateTextGroup();
}

void GeneralPage::store(OptionsWorkingCopy& working, storage::SettingsChanges& changes) {
    bindings_.store(working);
    // The names are stored together: an unusable name, or one name for both panes (the
    // bottom text would overwrite the top one), keeps the names as they were.
    const std::string top = topName_->text().toStdString();
    const std::string bottom = bottomName_->text().toStdString();
    if (isValidTextName(top) && isValidTextName(bottom) && top != bottom) {
        working.storage.textNames = {top, bottom};
    } else {
        topName_->setText(QString::fromStdString(working.storage.textNames[0]));
        bottomName_->setText(QString::fromStdString(working.storage.textNames[1]));
    }
    if (working.interfaceLanguage != live_.interfaceLanguage)
        changes.languageChanged = true;
}

void GeneralPage::relocalize(storage::LanguageId language) {
    localizeWindow(this, kGeneralPageId, language);
    OptionBindings::nameControlsAfterLabels(this);
}

void GeneralPage::updateTextGroup() {
    const bool enabled = saveText_->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{textInRegistry_, textInFile_, topName_, bottomName_})
        widget->setEnabled(enabled);
}

} // namespace zelvano::ui
