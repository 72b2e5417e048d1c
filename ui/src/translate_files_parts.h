// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Translate Files dialog's two source files share: the string ids they use, the
// model of the result list, and the chooser of a file or folder. translate_files_dialog.cpp
// builds and fills the window; translate_files_run.cpp starts runs and undos and shows their
// outcome.

#include "zelvano/files/file_translation.h"
#include "zelvano/resources/string_ids.h"

#include <QAbstractTableModel>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zelvano::ui {

using ids::kApplicationTitle;
using ids::kCancelledCaption;
using ids::kCancelledCount;
using ids::kCannotTranslateText;
using ids::kCannotUndo;
using ids::kChangedCount;
using ids::kCodePageTexts;
using ids::kDoneText;
using ids::kErrorCaption;
using ids::kFailedKind;
using ids::kJournalFormat;
using ids::kJournalInUse;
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

inline constexpr const char* kJournalInUseEnglish =
    "Another translation is running and holds the undo journal; try again when it has ended.";

inline QString ToQt(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

enum class PathKind { Missing, File, Folder };

inline PathKind KindOf(const QString& path) {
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

} // namespace zelvano::ui
