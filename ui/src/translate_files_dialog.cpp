// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/translate_files_dialog.h"

#include "zelvano/files/translation_service.h"
#include "zelvano/files/undo_journal.h"
#include "zelvano/platform/legacy_codepage.h"
#include "zelvano/resources/string_ids.h"
#include "zelvano/ui/localizer.h"

#include <QAbstractTableModel>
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
using ids::kApplicationTitle;
using ids::kCancelledCaption;
using ids::kCancelledCount;
using ids::kCannotTranslateText;
using ids::kCannotUndo;
using ids::kChangedCount;
using ids::kDoneText;
using ids::kErrorCaption;
using ids::kFailedKind;
using ids::kJournalFormat;
using ids::kNothingToUndo;
using ids::kPreviewCount;
using ids::kProgressFormat;
using ids::kRenameKind;
using ids::kResultColumns;
using ids::kRewriteKind;
using ids::kTagKind;
using ids::kUndoingFormat;
using ids::kUndoneText;
using ids::kUndoStoppedText;
using ids::translate_files::kDirectionGroup;
using ids::translate_files::kExtraGroup;
using ids::translate_files::kFileGroup;
using ids::translate_files::kFolderGroup;
using ids::translate_files::kIgnoreGroup;
using ids::translate_files::kPathGroup;
using ids::translate_files::kPrefixLabel;
using ids::translate_files::kProfileGroup;
using ids::translate_files::kSuffixLabel;
using ids::kCodePageTexts;
// The code pages the dialog offers besides detection and the locale's.
constexpr const char* kCodePages[] = {"CP1251", "KOI8-R", "KOI8-U", "CP866", "ISO-8859-5", "CP1252"};

constexpr int kPathMaxCharacters = 4096; // PATH_MAX: the box takes any path the system does

QString ToQt(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

enum class PathKind { Missing, File, Folder };

PathKind KindOf(const QString& path) {
    if (path.isEmpty())
        return PathKind::Missing;
    std::error_code error;
    const auto status = std::filesystem::status(path.toStdString(), error);
    if (error || !std::filesystem::exists(status))
        return PathKind::Missing;
    return std::filesystem::is_directory(status) ? PathKind::Folder : PathKind::File;
}

// One chooser for a file or a folder: a double click enters a folder, while accepting with
// a folder selected (or with none, in a folder) takes that folder.
class PathChooser : public QFileDialog {
public:
    explicit PathChooser(QWidget* parent) : QFileDialog(parent) {
        setFileMode(QFileDialog::AnyFile);
        setAcceptMode(QFileDialog::AcceptOpen);
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite);
    }

protected:
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty() && QFileInfo(chosen.first()).isDir()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

// The changes and failures of the last run, made into text only for the rows on screen: a run
// over many thousand items would otherwise spend a noticeable share of its time filling the
// list.
class ResultListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    enum Kind { kRename, kRewrite, kTag, kFailed, kKindCount };

    void SetHeaders(QStringList headers) {
        headers_ = std::move(headers);
        emit headerDataChanged(Qt::Horizontal, 0, 1);
    }
    // Paths below `base`, the folder the run was given, are shown from there, and a rename
    // by its new name alone (an item keeps its folder); the tooltip holds the full paths.
    void Show(std::vector<files::FileChange> changes, std::vector<files::FileFailure> failures,
              std::array<QString, kKindCount> kinds, std::string base) {
        beginResetModel();
        changes_ = std::move(changes);
        failures_ = std::move(failures);
        kinds_ = std::move(kinds);
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        base_ = base == "/" ? base : base + '/';
        endResetModel();
    }
    void Clear() { Show({}, {}, kinds_, {}); }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(changes_.size() + failures_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const bool full = role == Qt::ToolTipRole;
        const auto row = static_cast<std::size_t>(index.row());
        if (row >= changes_.size()) {
            const files::FileFailure& failure = failures_.at(row - changes_.size());
            return index.column() == 0 ? kinds_[kFailed]
                                       : Shown(failure.path, full) + QStringLiteral(": ") + ToQt(failure.reason);
        }
        const files::FileChange& change = changes_[row];
        switch (change.kind) {
        case files::FileChangeKind::Rename: {
            if (index.column() == 0)
                return kinds_[kRename];
            const std::string_view newPath = change.newPath;
            const std::string_view newName = newPath.substr(newPath.find_last_of('/') + 1);
            return Shown(change.path, full) + QStringLiteral(" \u2192 ") +
                   ToQt(full ? change.newPath : std::string(newName));
        }
        case files::FileChangeKind::ContentRewrite:
            return index.column() == 0 ? kinds_[kRewrite] : Shown(change.path, full) + InCodePage(change);
        case files::FileChangeKind::TagRewrite:
            return index.column() == 0 ? kinds_[kTag] : Shown(change.path, full) + InCodePage(change);
        }
        return {};
    }

    // The code page 8-bit text is read and written in, after the path.
    static QString InCodePage(const files::FileChange& change) {
        return change.codePage.empty() ? QString() : QStringLiteral(" (") + ToQt(change.codePage) + QStringLiteral(")");
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
            return {};
        return headers_.at(section);
    }

private:
    QString Shown(const std::string& path, bool full) const {
        if (!full && base_.size() > 1 && path.size() > base_.size() && path.starts_with(base_))
            return ToQt(path.substr(base_.size()));
        return ToQt(path);
    }

    QStringList headers_;
    std::string base_;
    std::vector<files::FileChange> changes_;
    std::vector<files::FileFailure> failures_;
    std::array<QString, kKindCount> kinds_;
};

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
    connect(&job_, &FileTranslationJob::finished, this, &TranslateFilesDialog::RunEnded);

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
    const auto text = loadString(state_.interfaceLanguage, StringSet::Message, static_cast<std::uint16_t>(id));
    return text ? ToQt(*text) : QString::fromUtf8(fallback);
}

void TranslateFilesDialog::Localize() {
    refilling_ = true;
    localizeWindow(this, kWindowId, state_.interfaceLanguage);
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
    const std::size_t slot = std::min<std::size_t>(request_.profileIndex, kProfileSlotCount - 1);
    const Profile& profile = state_.profiles.profiles[slot];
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
    request_.direction = direction_->currentIndex() == 1 ? Direction::BottomToTop : Direction::TopToBottom;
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

void TranslateFilesDialog::Translate() {
    StartRun(false);
}

void TranslateFilesDialog::Preview() {
    StartRun(true);
}

void TranslateFilesDialog::StartRun(bool dryRun) {
    if (job_.Running())
        return;
    ReadControls();
    std::optional<FileTranslationPlan> plan;
    if (!dryRun && preview_)
        plan.emplace(*preview_);
    FileTranslationHooks hooks;
    hooks.journal = journal_;
    // A code page set by the caller, else the choice: empty detects each file's.
    std::string codePage = legacyCodePage_;
    if (codePage.empty()) {
        codePage = codePage_->currentData().toString().toStdString();
        if (codePage == "locale")
            codePage = platform::LegacyCodePageName();
    }
    if (!job_.Start(request_, state_.profiles, state_.settings.switches(), codePage, dryRun, std::move(plan),
                    std::move(hooks))) {
        return;
    }
    resultList_->Clear();
    // The list shows the run's items from the folder it was given (a file's own folder).
    runFolder_ = KindOf(ToQt(request_.path)) == PathKind::Folder
                     ? request_.path
                     : std::filesystem::path(request_.path).parent_path().string();
    // The buttons are disabled during the run, which takes the focus from them: it comes
    // back where it was when the run ends.
    focusBeforeRun_ = QApplication::focusWidget();
    SetRunning(true);
}

void TranslateFilesDialog::SetRunning(bool running) {
    for (QWidget* control : std::initializer_list<QWidget*>{translate_, previewButton_, undo_, browse_, path_})
        control->setEnabled(!running);
    if (running) {
        progress_->setRange(0, 0);
        currentPath_->clear();
        progressTimer_->start();
    } else {
        progressTimer_->stop();
    }
}

void TranslateFilesDialog::ShowProgress() {
    const FileTranslationProgress progress = job_.Progress();
    const int found = static_cast<int>(std::min<std::size_t>(progress.found, INT_MAX));
    const int done = static_cast<int>(std::min<std::size_t>(progress.done, INT_MAX));
    // The text first: a new value repaints the bar at once, and then with its new text.
    progress_->setFormat(MessageText(kProgressFormat, "%1 of %2 items").arg(done).arg(found));
    progress_->setRange(0, std::max(found, 1));
    progress_->setValue(std::min(done, std::max(found, 1)));
    currentPath_->setText(ToQt(progress.path));
}

void TranslateFilesDialog::RunEnded() {
    const FileTranslationJobResult& result = job_.Result();
    if (result.undo) {
        UndoEnded(*result.undo);
        return;
    }
    SetRunning(false);
    if (focusBeforeRun_ != nullptr && isAncestorOf(focusBeforeRun_))
        focusBeforeRun_->setFocus();
    if (result.journalProblem) {
        // The run did not start: no progress to show.
        progress_->setRange(0, 1);
        progress_->setValue(0);
        progress_->setFormat(QString());
        currentPath_->clear();
        ShowMessage(kCannotUndo, ToQt(*result.journalProblem), true);
        return;
    }
    ShowProgress();
    ShowResult(result);
    ShowJournalState();
    if (!result.done) {
        ShowMessage(kCannotTranslateText, MessageText(kCannotTranslateText, "Cannot translate"), true);
        return;
    }
    if (result.dryRun) {
        preview_ = result.changes;
        progress_->setFormat(MessageText(kPreviewCount, "%1 changes to make").arg(result.changes.size()));
        return;
    }
    preview_.reset();
    if (auto added = history_.Add(path_->currentText().toStdString())) {
        // Saved at once, so a crash or a language change loses no entry.
        if (registry_ != nullptr)
            history_.Save(*registry_);
        ShowHistory();
    }
    // A cancelled run says so, and how many items it looked at: the items found so far are
    // not the tree's, as the walk stopped too.
    QString text = result.cancelled ? MessageText(kCancelledCount, "Cancelled after looking at %1 items.")
                                          .arg(result.itemsDone)
                                    : MessageText(kDoneText, "Done");
    if (result.cancelled)
        progress_->setFormat(text);
    text += QLatin1Char('\n') + MessageText(kChangedCount, "%1 items changed, %2 failed.")
                                    .arg(result.changes.size())
                                    .arg(result.failures.size());
    ShowMessage(kDoneText, text, false);
    if (result.cancelled && message_ != nullptr)
        message_->setWindowTitle(MessageText(kCancelledCaption, "Cancelled"));
}

void TranslateFilesDialog::ShowHistory() {
    refilling_ = true;
    const QString text = path_->currentText();
    path_->clear();
    for (const std::string& entry : history_.Entries())
        path_->addItem(ToQt(entry));
    path_->setCurrentIndex(path_->count() - 1);
    if (path_->count() == 0)
        path_->setEditText(text);
    refilling_ = false;
}

void TranslateFilesDialog::ShowResult(const FileTranslationJobResult& result) {
    // Looked up once: every row shares the same few texts.
    resultList_->Show(result.changes, result.failures,
                      {MessageText(kRenameKind, "Rename"), MessageText(kRewriteKind, "Rewrite"),
                       MessageText(kTagKind, "Rewrite tag"), MessageText(kFailedKind, "Failed")},
                      runFolder_);
    // The first column holds a few fixed words: sized from them, not by measuring every row.
    const QFontMetrics metrics(results_->font());
    int width = metrics.horizontalAdvance(resultList_->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString());
    for (const int id : {kRenameKind, kRewriteKind, kTagKind, kFailedKind})
        width = std::max(width, metrics.horizontalAdvance(MessageText(id, "Rewrite tag")));
    results_->setColumnWidth(0, width + 2 * metrics.averageCharWidth());
}

void TranslateFilesDialog::ForgetPreview() {
    preview_.reset();
}

void TranslateFilesDialog::UndoLastRun() {
    if (job_.Running() || journal_ == nullptr)
        return;
    const std::size_t changes = journal_->Describe().changes;
    if (!job_.StartUndo(*journal_))
        return;
    resultList_->Clear();
    focusBeforeRun_ = QApplication::focusWidget();
    SetRunning(true);
    // An undo cannot be stopped halfway by the user: Cancel waits for its end.
    cancel_->setEnabled(false);
    progressTimer_->stop();
    const QString undoing = MessageText(kUndoingFormat, "Undoing %1 changes...").arg(changes);
    progress_->setFormat(undoing);
    currentPath_->setText(undoing);
}

void TranslateFilesDialog::UndoEnded(const files::UndoJournal::UndoOutcome& outcome) {
    SetRunning(false);
    cancel_->setEnabled(true);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setFormat(QString());
    currentPath_->clear();
    if (focusBeforeRun_ != nullptr && isAncestorOf(focusBeforeRun_))
        focusBeforeRun_->setFocus();
    ShowJournalState();
    QString text;
    switch (files::EndOf(outcome)) {
    case files::UndoEnd::Undone:
        ShowMessage(kUndoneText, MessageText(kUndoneText, "Undone: %1 changes put back.").arg(outcome.restored),
                    false);
        return;
    case files::UndoEnd::NothingToUndo:
        text = MessageText(kNothingToUndo, "There is no translation to undo.");
        break;
    case files::UndoEnd::NothingChanged:
        text = MessageText(kCannotUndo, "Cannot undo the last translation; nothing was changed:");
        break;
    case files::UndoEnd::Stopped:
        // What was put back is off the list; the rest stays for another Undo.
        text = MessageText(kUndoStoppedText,
                           "Cannot undo the whole last translation; %1 changes put back, then stopped at:")
                   .arg(outcome.restored);
        break;
    }
    for (const std::string& problem : outcome.problems)
        text += QLatin1Char('\n') + ToQt(problem);
    ShowMessage(kCannotUndo, text, !outcome.problems.empty());
}

void TranslateFilesDialog::ShowJournalState() {
    // The worker has the journal while a job runs; the state is shown again at its end.
    if (job_.Running())
        return;
    if (journal_ == nullptr) {
        undo_->setEnabled(false);
        journalState_->clear();
        return;
    }
    const auto summary = journal_->Describe();
    undo_->setEnabled(summary.exists && !job_.Running());
    journalState_->setText(summary.exists ? MessageText(kJournalFormat, "Undo keeps %1 changes in %2 KiB.")
                                                .arg(summary.changes)
                                                .arg((summary.bytes + 1023) / 1024)
                                          : QString());
}

void TranslateFilesDialog::ShowMessage(int textId, const QString& text, bool error) {
    (void)textId;
    if (message_ != nullptr)
        message_->deleteLater();
    auto* box = new QMessageBox(error ? QMessageBox::Warning : QMessageBox::Information,
                                error ? MessageText(kErrorCaption, "Error") : MessageText(kApplicationTitle, "Zelvano"),
                                text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    message_ = box;
    if (!isVisible())
        show();
    box->open();
}

void TranslateFilesDialog::reject() {
    if (job_.Running()) {
        job_.Cancel(); // an undo goes on to its end
        return;
    }
    hide();
}

} // namespace zelvano::ui
