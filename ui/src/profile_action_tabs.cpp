// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_action_tabs.h"

#include "zelvano/resources/string_tables.h"
#include "zelvano/storage/profile_storage.h"
#include "zelvano/storage/standards.h"
#include "zelvano/resources/string_ids.h"
#include "zelvano/ui/localizer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <climits>
#include <filesystem>
#include <limits>

namespace zelvano::ui {
namespace {

// ExportImportTab.
constexpr int kExportImportTabId = ids::export_import_tab::kWindow;
constexpr int kExportImportGroup = ids::export_import_tab::kGroup;
constexpr int kPathLabel = ids::export_import_tab::kPathLabel;
constexpr int kPathBox = ids::export_import_tab::kPathBox;
constexpr int kBrowseButton = ids::export_import_tab::kBrowse;
constexpr int kUnicodeBox = ids::export_import_tab::kUnicode;
constexpr int kExportButton = ids::export_import_tab::kExport;
constexpr int kImportButton = ids::export_import_tab::kImport;

// CopyProfileTab.
constexpr int kCopyProfileTabId = ids::copy_profile_tab::kWindow;
constexpr int kCopyGroup = ids::copy_profile_tab::kGroup;
constexpr int kFromLabel = ids::copy_profile_tab::kFromLabel;
constexpr int kToLabel = ids::copy_profile_tab::kToLabel;
constexpr int kSourceList = ids::copy_profile_tab::kSourceList;
constexpr int kTargetList = ids::copy_profile_tab::kTargetList;
constexpr int kCopyButton = ids::copy_profile_tab::kCopy;

// NameTab.
constexpr int kNameTabId = ids::name_tab::kWindow;
constexpr int kNameGroup = ids::name_tab::kGroup;
constexpr int kNameLabel = ids::name_tab::kNameLabel;
constexpr int kTopLanguageLabel = ids::name_tab::kTopLanguageLabel;
constexpr int kBottomLanguageLabel = ids::name_tab::kBottomLanguageLabel;
constexpr int kNameBox = ids::name_tab::kNameBox;
constexpr int kTopLanguageBox = ids::name_tab::kTopLanguageBox;
constexpr int kBottomLanguageBox = ids::name_tab::kBottomLanguageBox;
constexpr int kSetButton = ids::name_tab::kSet;

// ResetTab.
constexpr int kResetTabId = ids::reset_tab::kWindow;
constexpr int kResetGroup = ids::reset_tab::kGroup;
constexpr int kResetTranslationBox = ids::reset_tab::kTranslation;
constexpr int kResetIgnoreBox = ids::reset_tab::kIgnore;
constexpr int kResetIgnoreTextBox = ids::reset_tab::kIgnoreText;
constexpr int kResetNameBox = ids::reset_tab::kName;
constexpr int kResetButton = ids::reset_tab::kReset;

// Messages.
using ids::kApplicationTitle;
using ids::kCannotExportText;
using ids::kCannotImportText;
using ids::kDoneText;
using ids::kErrorCaption;
using ids::kTakenNameText;
using ids::kUnstorableNameText;

// Paths take any length the platform accepts.
constexpr int kPathLimit = PATH_MAX - 1;

QPushButton* NewButton(QWidget* parent, int id) {
    auto* button = NewControl<QPushButton>(parent, id);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* NewTextBox(QWidget* parent, int id, int limit) {
    auto* box = NewControl<QLineEdit>(parent, id);
    box->setMaxLength(limit);
    return box;
}

QLabel* LabelFor(QWidget* parent, int id, QWidget* buddy) {
    auto* label = NewControl<QLabel>(parent, id);
    label->setBuddy(buddy);
    return label;
}

// Gives each labelled control the text of its label as its accessible name.
void NameLabelledControls(const QWidget* tab) {
    for (QLabel* label : tab->findChildren<QLabel*>()) {
        if (label->buddy() != nullptr)
            label->buddy()->setAccessibleName(AccessibleNameOf(label->text()));
    }
}

QString MessageString(storage::LanguageId language, std::uint16_t id, const char* fallback) {
    const auto text = resources::LoadStringUtf16(language, resources::StringSet::Message, id);
    return text ? FromUtf16(*text) : QString::fromUtf8(fallback);
}

// A modal box over the tab's window: "Error" and a warning sign for a fault, else the
// application's name.
void Tell(QWidget* tab, storage::LanguageId language, bool error, std::uint16_t textId, const char* fallback) {
    const QString caption =
        error ? MessageString(language, kErrorCaption, "Error") : MessageString(language, kApplicationTitle, "Zelvano");
    QMessageBox box(error ? QMessageBox::Warning : QMessageBox::Information, caption,
                    MessageString(language, textId, fallback), QMessageBox::Ok, tab->window());
    box.exec();
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

void FillWithSlotNames(QComboBox& list, const SlotNames& names, std::size_t selected) {
    list.clear();
    for (const std::string& name : names)
        list.addItem(FromUtf8(name));
    list.setCurrentIndex(static_cast<int>(selected));
}

} // namespace

// ---- ExportImportTab -----------------------------------------------------------------------

ExportImportTab::ExportImportTab(QWidget* parent) : ProfileEditorTab(kExportImportTabId, parent) {
    auto* group = NewControl<QGroupBox>(this, kExportImportGroup);
    path_ = NewTextBox(group, kPathBox, kPathLimit);
    auto* pathLabel = LabelFor(group, kPathLabel, path_);
    auto* browse = NewButton(group, kBrowseButton);
    unicode_ = NewControl<QCheckBox>(group, kUnicodeBox);
    unicode_->setChecked(true);
    auto* exportButton = NewButton(group, kExportButton);
    auto* importButton = NewButton(group, kImportButton);

    auto* layout = new QGridLayout(group);
    layout->addWidget(pathLabel, 0, 0);
    layout->addWidget(path_, 0, 1, 1, 2);
    layout->addWidget(browse, 0, 3);
    layout->addWidget(unicode_, 1, 0, 1, 3);
    layout->addWidget(exportButton, 2, 1);
    layout->addWidget(importButton, 2, 2);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    outer->addStretch(1);

    connect(browse, &QPushButton::clicked, this, &ExportImportTab::Browse);
    connect(exportButton, &QPushButton::clicked, this, &ExportImportTab::ExportProfile);
    connect(importButton, &QPushButton::clicked, this, &ExportImportTab::ImportProfile);
}

void ExportImportTab::RunTextsStep() {
    path_->setText(keptPath_);
    NameLabelledControls(this);
}

void ExportImportTab::SetUpFileDialog(QFileDialog& dialog) {
    // One chooser serves export and import: any name may be typed, an existing file chosen.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Profile (*.ini*)"), QStringLiteral("All Files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("ini"));
    dialog.selectFile(QString());
    // The installed standard transliterations come first in the side bar, and the chooser
    // opens there until the user has picked a path of their own.
    const std::filesystem::path standards = storage::StandardsFolder();
    if (!standards.empty()) {
        const QString folder = QString::fromStdString(standards.string());
        QList<QUrl> places = dialog.sidebarUrls();
        places.prepend(QUrl::fromLocalFile(folder));
        dialog.setSidebarUrls(places);
        dialog.setDirectory(folder);
    }
}

void ExportImportTab::Browse() {
    QFileDialog dialog(window());
    SetUpFileDialog(dialog);
    if (!keptPath_.isEmpty())
        dialog.setDirectory(QFileInfo(keptPath_).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    keptPath_ = dialog.selectedFiles().constFirst();
    path_->setText(keptPath_);
}

void ExportImportTab::ExportProfile() {
    keptPath_ = path_->text();
    switch (storage::ExportProfile(Profile(), LocalPath(keptPath_), unicode_->isChecked())) {
    case storage::ExportResult::Done:
        Tell(false, kDoneText, "Done");
        break;
    case storage::ExportResult::NotCreated:
    case storage::ExportResult::CannotExport:
        // A file that could not be written is a failed export too, and the user is told.
        Tell(true, kCannotExportText, "Cannot export");
        break;
    }
}

void ExportImportTab::ImportProfile() {
    keptPath_ = path_->text();
    if (storage::ImportProfile(LocalPath(keptPath_), Slot(), Profile()) == storage::ImportResult::CannotImport) {
        Tell(true, kCannotImportText, "Cannot import");
        return;
    }
    emit ReloadProfile();
    Tell(false, kDoneText, "Done");
}

void ExportImportTab::Tell(bool error, int textId, const char* fallback) {
    ui::Tell(this, Language(), error, static_cast<std::uint16_t>(textId), fallback);
}

// ---- CopyProfileTab ------------------------------------------------------------------------

CopyProfileTab::CopyProfileTab(QWidget* parent) : ProfileEditorTab(kCopyProfileTabId, parent) {
    auto* group = NewControl<QGroupBox>(this, kCopyGroup);
    source_ = NewControl<QComboBox>(group, kSourceList);
    target_ = NewControl<QComboBox>(group, kTargetList);
    auto* from = LabelFor(group, kFromLabel, source_);
    auto* to = LabelFor(group, kToLabel, target_);
    auto* copy = NewButton(group, kCopyButton);

    auto* layout = new QGridLayout(group);
    layout->addWidget(from, 0, 0);
    layout->addWidget(source_, 0, 1);
    layout->addWidget(to, 1, 0);
    layout->addWidget(target_, 1, 1);
    layout->addWidget(copy, 2, 1, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    outer->addStretch(1);

    connect(source_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refilling_ && index >= 0)
            sourceSlot_ = static_cast<std::size_t>(index);
    });
    connect(target_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refilling_ && index >= 0)
            targetSlot_ = static_cast<std::size_t>(index);
    });
    connect(copy, &QPushButton::clicked, this, &CopyProfileTab::Copy);
}

void CopyProfileTab::RunTextsStep() {
    refilling_ = true;
    FillWithSlotNames(*source_, Names(), sourceSlot_);
    FillWithSlotNames(*target_, Names(), targetSlot_);
    refilling_ = false;
    NameLabelledControls(this);
}

void CopyProfileTab::Copy() {
    if (sourceSlot_ == targetSlot_)
        return;
    emit CopyProfile(sourceSlot_, targetSlot_);
    update();
}

// ---- NameTab -------------------------------------------------------------------------------

NameTab::NameTab(QWidget* parent) : ProfileEditorTab(kNameTabId, parent) {
    auto* group = NewControl<QGroupBox>(this, kNameGroup);
    constexpr int kUnlimited = std::numeric_limits<int>::max();
    name_ = NewTextBox(group, kNameBox, kUnlimited);
    top_ = NewTextBox(group, kTopLanguageBox, kUnlimited);
    bottom_ = NewTextBox(group, kBottomLanguageBox, kUnlimited);
    auto* set = NewButton(group, kSetButton);

    auto* layout = new QGridLayout(group);
    layout->addWidget(LabelFor(group, kNameLabel, name_), 0, 0);
    layout->addWidget(name_, 0, 1);
    layout->addWidget(LabelFor(group, kTopLanguageLabel, top_), 1, 0);
    layout->addWidget(top_, 1, 1);
    layout->addWidget(LabelFor(group, kBottomLanguageLabel, bottom_), 2, 0);
    layout->addWidget(bottom_, 2, 1);
    layout->addWidget(set, 3, 1, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    outer->addStretch(1);

    connect(set, &QPushButton::clicked, this, &NameTab::Set);
}

void NameTab::Load() {
    name_->setText(FromUtf8(Names()[Slot()]));
    top_->setText(FromUtf8(Profile().LangTop));
    bottom_->setText(FromUtf8(Profile().LangBottom));
}

void NameTab::RunTextsStep() {
    Load();
    NameLabelledControls(this);
}

void NameTab::Set() {
    // A name that cannot be stored, or that another slot has, would lose a profile at the
    // next save; the boxes keep what was typed so that it can be mended.
    std::string name = name_->text().toStdString();
    switch (storage::FindProfileNameFault(Names(), Slot(), name)) {
    case storage::ProfileNameFault::Unstorable:
        Tell(this, Language(), true, kUnstorableNameText, "This name cannot be stored.");
        return;
    case storage::ProfileNameFault::Taken:
        Tell(this, Language(), true, kTakenNameText, "Another profile already has this name.");
        return;
    case storage::ProfileNameFault::None:
        break;
    }
    Names()[Slot()] = std::move(name);
    Profile().LangTop = top_->text().toStdString();
    Profile().LangBottom = bottom_->text().toStdString();
    emit TextsChanged();
    emit ProfileChanged();
    update();
}

// ---- ResetTab ------------------------------------------------------------------------------

ResetTab::ResetTab(QWidget* parent) : ProfileEditorTab(kResetTabId, parent) {
    auto* group = NewControl<QGroupBox>(this, kResetGroup);
    translation_ = NewControl<QCheckBox>(group, kResetTranslationBox);
    markers_ = NewControl<QCheckBox>(group, kResetIgnoreBox);
    ignoreText_ = NewControl<QCheckBox>(group, kResetIgnoreTextBox);
    name_ = NewControl<QCheckBox>(group, kResetNameBox);
    auto* reset = NewButton(group, kResetButton);

    auto* layout = new QVBoxLayout(group);
    layout->addWidget(translation_);
    layout->addWidget(markers_);
    layout->addWidget(ignoreText_);
    layout->addWidget(name_);
    layout->addWidget(reset, 0, Qt::AlignRight);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    outer->addStretch(1);

    connect(reset, &QPushButton::clicked, this, &ResetTab::Reset);
}

void ResetTab::Reset() {
    const std::uint32_t parts = (translation_->isChecked() ? ResetPart::Translation : 0u) |
                                (markers_->isChecked() ? ResetPart::IgnoreMarkers : 0u) |
                                (ignoreText_->isChecked() ? ResetPart::IgnoreText : 0u) |
                                (name_->isChecked() ? ResetPart::Name : 0u);
    if (parts == 0)
        return;
    // The built-in name may have been given to another slot meanwhile; two slots of one
    // name would lose one of them at the next save.
    if ((parts & ResetPart::Name) != 0 &&
        storage::FindProfileNameFault(Names(), Slot(), storage::StorageSettings::DefaultProfileNames()[Slot()]) !=
            storage::ProfileNameFault::None) {
        Tell(this, Language(), true, kTakenNameText, "Another profile already has this name.");
        return;
    }
    emit ResetParts(parts);
    update();
}

} // namespace zelvano::ui
