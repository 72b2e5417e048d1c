// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/translate_files_dialog.h"

#include "translate_files_parts.h"
#include "zelvano/files/translation_service.h"
#include "zelvano/files/undo_journal.h"
#include "zelvano/platform/legacy_codepage.h"
#include "zelvano/resources/string_ids.h"
#include "zelvano/ui/localizer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zelvano::ui {
namespace {

constexpr int kWindowId = ids::translate_files::kWindow;

// The code pages the dialog offers besides detection and the locale's.
constexpr const char* kCodePages[] = {"CP1251", "KOI8-R", "KOI8-U", "CP866", "ISO-8859-5", "CP1252"};

constexpr int kPathMaxCharacters = 4096; // PATH_MAX: the box takes any path the system does

} // namespace

TranslateFilesDialog::TranslateFilesDialog(const storage::PersistentState& state, platform::RegistryStore* registry,
                                           files::UndoJournal* journal, QWidget* parent)
    : QDialog(parent), state_(state), registry_(registry), journal_(journal) {
    setObjectName(QStringLiteral("TranslateFilesDialog"));
    setModal(false);
    setSizeGripEnabled(true);
    BuildControls();

    progressTimer_ = new QTimer(this);
    // Five times a second: often enough to watch, and each look repaints the bar and the
    // path, which on a slow disk would otherwise add up to a noticeable share of the run.
    progressTimer_->setInterval(200);
    connect(progressTimer_, &QTimer::timeout, this, &TranslateFilesDialog::ShowProgress);
    connect(&job_, &FileTranslationJob::Finished, this, &TranslateFilesDialog::RunEnded);

    Localize();
    // A fresh dialog: every option off and disabled until an existing path is given.
    ReadControls();
    ApplyEnablingRules();
    ShowJournalState();
}

TranslateFilesDialog::~TranslateFilesDialog() {
    job_.Cancel();
    job_.Wait();
    if (registry_ != nullptr)
        history_.Save(*registry_);
}

void TranslateFilesDialog::BuildControls() {
    auto* pathGroup = NewControl<QGroupBox>(this, kPathGroup);
    path_ = new QComboBox(pathGroup);
    SetControlId(path_, kPathBox);
    path_->setEditable(true);
    path_->setInsertPolicy(QComboBox::NoInsert);
    path_->setDuplicatesEnabled(true);
    path_->lineEdit()->setMaxLength(kPathMaxCharacters);
    path_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    path_->setMinimumContentsLength(40);
    browse_ = new QPushButton(pathGroup);
    SetControlId(browse_, kBrowse);
    browse_->setAutoDefault(false);
    auto* pathLayout = new QHBoxLayout(pathGroup);
    pathLayout->addWidget(path_, 1);
    pathLayout->addWidget(browse_);

    auto* folderGroup = NewControl<QGroupBox>(this, kFolderGroup);
    selectedFolder_ = NewControl<QCheckBox>(folderGroup, kSelectedFolder);
    allFiles_ = NewControl<QCheckBox>(folderGroup, kAllFiles);
    allFolders_ = NewControl<QCheckBox>(folderGroup, kAllFolders);
    allSubFolders_ = NewControl<QCheckBox>(folderGroup, kAllSubFolders);
    auto* folderLayout = new QVBoxLayout(folderGroup);
    for (QCheckBox* box : {selectedFolder_, allFiles_, allFolders_, allSubFolders_})
        folderLayout->addWidget(box);

    auto* fileGroup = NewControl<QGroupBox>(this, kFileGroup);
    name_ = NewControl<QCheckBox>(fileGroup, kName);
    entry_ = NewControl<QCheckBox>(fileGroup, kEntry);
    mp3TagV1_ = NewControl<QCheckBox>(fileGroup, kMp3TagV1);
    mp3TagV2_ = NewControl<QCheckBox>(fileGroup, kMp3TagV2);
    auto* fileLayout = new QVBoxLayout(fileGroup);
    for (QCheckBox* box : {name_, entry_, mp3TagV1_, mp3TagV2_})
        fileLayout->addWidget(box);

    auto* profileGroup = NewControl<QGroupBox>(this, kProfileGroup);
    profile_ = new QComboBox(profileGroup);
    SetControlId(profile_, kProfileBox);
    profile_->setSizeAdjustPolicy(QComboBox::AdjustToContents); // profile names are not cut off
    (new QVBoxLayout(profileGroup))->addWidget(profile_);

    auto* ignoreGroup = NewControl<QGroupBox>(this, kIgnoreGroup);
    useIgnore_ = NewControl<QCheckBox>(ignoreGroup, kUseIgnore);
    (new QVBoxLayout(ignoreGroup))->addWidget(useIgnore_);

    auto* directionGroup = NewControl<QGroupBox>(this, kDirectionGroup);
    direction_ = new QComboBox(directionGroup);
    SetControlId(direction_, kDirectionBox);
    direction_->setSizeAdjustPolicy(QComboBox::AdjustToContents); // profile names are not cut off
    (new QVBoxLayout(directionGroup))->addWidget(direction_);

    auto* extraGroup = NewControl<QGroupBox>(this, kExtraGroup);
    auto* prefixLabel = new QLabel(extraGroup);
    SetControlId(prefixLabel, kPrefixLabel);
    prefix_ = new QLineEdit(extraGroup);
    SetControlId(prefix_, kPrefix);
    prefix_->setMaxLength(static_cast<int>(files::kAffixMaxCharacters));
    prefixLabel->setBuddy(prefix_);
    auto* suffixLabel = new QLabel(extraGroup);
    SetControlId(suffixLabel, kSuffixLabel);
    suffix_ = new QLineEdit(extraGroup);
    SetControlId(suffix_, kSuffix);
    suffix_->setMaxLength(static_cast<int>(files::kAffixMaxCharacters));
    suffixLabel->setBuddy(suffix_);
    auto* extraLayout = new QGridLayout(extraGroup);
    extraLayout->addWidget(prefixLabel, 0, 0);
    extraLayout->addWidget(prefix_, 0, 1);
    extraLayout->addWidget(suffixLabel, 1, 0);
    extraLayout->addWidget(suffix_, 1, 1);
    codePageLabel_ = new QLabel(extraGroup);
    codePage_ = new QComboBox(extraGroup);
    codePageLabel_->setBuddy(codePage_);
    extraLayout->addWidget(codePageLabel_, 2, 0);
    extraLayout->addWidget(codePage_, 2, 1);

    translate_ = new QPushButton(this);
    SetControlId(translate_, kTranslate);
    translate_->setDefault(true);
    cancel_ = new QPushButton(this);
    SetControlId(cancel_, kCancel);
    cancel_->setAutoDefault(false);
    previewButton_ = new QPushButton(this);
    SetControlId(previewButton_, kPreview);
    previewButton_->setAutoDefault(false);
    undo_ = new QPushButton(this);
    SetControlId(undo_, kUndo);
    undo_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewButton_);
    buttons->addStretch(1);
    buttons->addWidget(translate_);
    buttons->addWidget(cancel_);

    progress_ = new QProgressBar(this);
    SetControlId(progress_, kProgress);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setTextVisible(true);
    currentPath_ = new QLabel(this);
    SetControlId(currentPath_, kCurrentPath);
    currentPath_->setTextFormat(Qt::PlainText);
    currentPath_->setMinimumWidth(1);
    results_ = new QTreeView(this);
    SetControlId(results_, kResults);
    resultList_ = new ResultListModel(this);
    results_->setModel(resultList_);
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->header()->setStretchLastSection(true);
    journalState_ = new QLabel(this);
    SetControlId(journalState_, kJournalState);
    journalState_->setTextFormat(Qt::PlainText);
    auto* undoRow = new QHBoxLayout;
    undoRow->addWidget(journalState_, 1);
    undoRow->addWidget(undo_);

    auto* layout = new QGridLayout(this);
    layout->addWidget(pathGroup, 0, 0, 1, 2);
    layout->addWidget(folderGroup, 1, 0);
    layout->addWidget(fileGroup, 1, 1);
    layout->addWidget(profileGroup, 2, 0);
    layout->addWidget(ignoreGroup, 2, 1);
    layout->addWidget(directionGroup, 3, 0);
    layout->addWidget(extraGroup, 3, 1);
    layout->addLayout(buttons, 4, 0, 1, 2);
    layout->addWidget(progress_, 5, 0, 1, 2);
    layout->addWidget(currentPath_, 6, 0, 1, 2);
    layout->addWidget(results_, 7, 0, 1, 2);
    layout->addLayout(undoRow, 8, 0, 1, 2);
    layout->setRowStretch(7, 1);

    connect(path_, &QComboBox::editTextChanged, this, [this] {
        if (refilling_)
            return;
        ForgetPreview();
        ReadControls();
        ApplyEnablingRules();
    });
    connect(path_, &QComboBox::activated, this, [this](int index) {
        path_->setEditText(path_->itemText(index));
        ReadControls();
        ApplyEnablingRules();
    });
    connect(browse_, &QPushButton::clicked, this, &TranslateFilesDialog::Browse);
    connect(allFiles_, &QCheckBox::toggled, this, [this](bool checked) {
        for (QCheckBox* box : {name_, entry_, mp3TagV1_, mp3TagV2_})
            box->setEnabled(checked);
    });
    connect(profile_, &QComboBox::currentIndexChanged, this, [this] {
        if (refilling_)
            return;
        request_.profileIndex = static_cast<std::size_t>(std::max(0, profile_->currentIndex()));
        FillDirections();
    });
    for (QCheckBox* box :
         {selectedFolder_, allFiles_, allFolders_, allSubFolders_, name_, entry_, mp3TagV1_, mp3TagV2_, useIgnore_}) {
        connect(box, &QCheckBox::toggled, this, &TranslateFilesDialog::ForgetPreview);
    }
    connect(profile_, &QComboBox::currentIndexChanged, this, &TranslateFilesDialog::ForgetPreview);
    connect(direction_, &QComboBox::currentIndexChanged, this, &TranslateFilesDialog::ForgetPreview);
    connect(prefix_, &QLineEdit::textChanged, this, &TranslateFilesDialog::ForgetPreview);
    connect(suffix_, &QLineEdit::textChanged, this, &TranslateFilesDialog::ForgetPreview);
    connect(codePage_, &QComboBox::currentIndexChanged, this, &TranslateFilesDialog::ForgetPreview);
    connect(translate_, &QPushButton::clicked, this, &TranslateFilesDialog::Translate);
    connect(previewButton_, &QPushButton::clicked, this, &TranslateFilesDialog::Preview);
    connect(undo_, &QPushButton::clicked, this, &TranslateFilesDialog::UndoLastRun);
    connect(cancel_, &QPushButton::clicked, this, &TranslateFilesDialog::reject);
}

QString TranslateFilesDialog::MessageText(int id, const char* fallback) const {
    const auto text =
        resources::LoadString(state_.interfaceLanguage, resources::StringSet::Message, static_cast<std::uint16_t>(id));
    return text ? ToQt(*text) : QString::fromUtf8(fallback);
}

void TranslateFilesDialog::Localize() {
    refilling_ = true;
    LocalizeWindow(this, kWindowId, state_.interfaceLanguage);
    profile_->clear();
    for (const std::string& name : state_.storage.profileNames)
        profile_->addItem(ToQt(name));
    profile_->setCurrentIndex(0);
    request_.profileIndex = 0;
    FillDirections();
    // Screen readers name the boxes after their groups.
    path_->setAccessibleName(qobject_cast<QGroupBox*>(path_->parentWidget())->title());
    profile_->setAccessibleName(qobject_cast<QGroupBox*>(profile_->parentWidget())->title());
    direction_->setAccessibleName(qobject_cast<QGroupBox*>(direction_->parentWidget())->title());
    const QStringList columns = MessageText(kResultColumns, "Change\nPath").split(QLatin1Char('\n'));
    resultList_->SetHeaders(columns);
    const QStringList codePageTexts =
        MessageText(kCodePageTexts, "Code page:\nDetected for each file\nThe locale's").split(QLatin1Char('\n'));
    const int codePageChoice = std::max(codePage_->currentIndex(), 0);
    codePage_->clear();
    codePageLabel_->setText(codePageTexts.value(0));
    codePage_->addItem(codePageTexts.value(1), QString());
    codePage_->addItem(codePageTexts.value(2), QStringLiteral("locale"));
    for (const char* name : kCodePages)
        codePage_->addItem(QString::fromLatin1(name), QString::fromLatin1(name));
    codePage_->setCurrentIndex(codePageChoice);
    codePage_->setAccessibleName(WithoutMnemonic(codePageTexts.value(0)));
    results_->setAccessibleName(columns.join(QLatin1Char(' ')));
    progress_->setAccessibleName(MessageText(kProgressFormat, "%1 of %2 items").arg(QString(), QString()).simplified());
    currentPath_->setAccessibleName(path_->accessibleName());

    // The history as last saved; the path box is emptied with its list.
    if (registry_ != nullptr)
        history_.Load(*registry_);
    path_->clear();
    path_->addItems([this] {
        QStringList items;
        for (const std::string& entry : history_.Entries())
            items << ToQt(entry);
        return items;
    }());
    path_->setCurrentIndex(-1);
    path_->setEditText(QString());
    refilling_ = false;
    ForgetPreview();
    ReadControls();
    ApplyEnablingRules();
    ShowJournalState();
}

void TranslateFilesDialog::FillDirections() {
    const std::size_t slot = std::min<std::size_t>(request_.profileIndex, core::kProfileSlotCount - 1);
    const core::Profile& profile = state_.profiles.profiles[slot];
    const bool refilling = refilling_;
    refilling_ = true;
    direction_->clear();
    direction_->addItem(ToQt(profile.LangTop + " -> " + profile.LangBottom));
    direction_->addItem(ToQt(profile.LangBottom + " -> " + profile.LangTop));
    direction_->setCurrentIndex(0);
    refilling_ = refilling;
}

void TranslateFilesDialog::ReadControls() {
    request_.path = path_->currentText().toStdString();
    request_.profileIndex = static_cast<std::size_t>(std::max(0, profile_->currentIndex()));
    request_.direction = direction_->currentIndex() == 1 ? core::Direction::BottomToTop : core::Direction::TopToBottom;
    for (const files::RequestSwitch& option : files::RequestSwitches())
        request_.*option.member = SwitchBox(option.member)->isChecked();
    for (const files::RequestText& option : files::RequestTexts())
        request_.*option.member = TextBox(option.member)->text().toStdString();
}

QCheckBox* TranslateFilesDialog::SwitchBox(bool files::FileTranslationRequest::*member) const {
    using Request = files::FileTranslationRequest;
    const std::pair<bool Request::*, QCheckBox*> boxes[] = {
        {&Request::applyIgnore, useIgnore_},     {&Request::selectedFolder, selectedFolder_},
        {&Request::allFiles, allFiles_},         {&Request::allFolders, allFolders_},
        {&Request::allSubFolders, allSubFolders_}, {&Request::name, name_},
        {&Request::entry, entry_},               {&Request::mp3TagV1, mp3TagV1_},
        {&Request::mp3TagV2, mp3TagV2_},
    };
    for (const auto& [boxMember, box] : boxes) {
        if (boxMember == member)
            return box;
    }
    std::abort(); // an option of the request without its box
}

QLineEdit* TranslateFilesDialog::TextBox(std::string files::FileTranslationRequest::*member) const {
    return member == &files::FileTranslationRequest::prefix ? prefix_ : suffix_;
}

void TranslateFilesDialog::ApplyEnablingRules() {
    const PathKind kind = KindOf(path_->currentText());
    const bool exists = kind != PathKind::Missing;
    for (QWidget* control : std::initializer_list<QWidget*>{prefix_, suffix_, useIgnore_, direction_, profile_,
                                                          codePage_, codePageLabel_})
        control->setEnabled(exists);
    for (QCheckBox* box : {selectedFolder_, allFiles_, allFolders_, allSubFolders_})
        box->setEnabled(kind == PathKind::Folder);
    const bool fileOptions = kind == PathKind::File || (kind == PathKind::Folder && allFiles_->isChecked());
    for (QCheckBox* box : {name_, entry_, mp3TagV1_, mp3TagV2_})
        box->setEnabled(fileOptions);
}

void TranslateFilesDialog::Browse() {
    PathChooser chooser(this);
    const QString current = path_->currentText();
    if (!current.isEmpty())
        chooser.setDirectory(QFileInfo(current).absolutePath());
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QString chosen = chooser.selectedFiles().value(0);
    if (chosen.isEmpty())
        return;
    path_->setEditText(QDir::cleanPath(chosen));
    ReadControls();
    ApplyEnablingRules();
}

} // namespace zelvano::ui
