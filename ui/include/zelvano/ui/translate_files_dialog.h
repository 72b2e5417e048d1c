// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Translate Files dialog: the path with its history, the options of a file translation,
// Preview, Translate and Undo. Modeless, created hidden once and shown or hidden by its
// owner; Cancel and the window's close only hide it (Cancel stops a run first).
//
// A run goes on a worker thread: a progress bar shows the items done and the path being
// worked on, and the list below shows what a preview would change, or after a run what was
// changed and what failed. After a preview, Translate makes exactly the listed changes.
// Undo runs on the same worker, the window showing that it works and staying responsive.

#include "zelvano/files/file_translation.h"
#include "zelvano/resources/string_ids.h"
#include "zelvano/storage/settings_store.h"
#include "zelvano/ui/file_translation_job.h"
#include "zelvano/ui/path_history.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;

namespace zelvano::files {
class UndoJournal;
}

namespace zelvano::ui {

class ResultListModel;

class TranslateFilesDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids, named once in the table of ids.
    static constexpr int kPathBox = ids::translate_files::kPathBox;
    static constexpr int kBrowse = ids::translate_files::kBrowse;
    static constexpr int kSelectedFolder = ids::translate_files::kSelectedFolder;
    static constexpr int kAllFiles = ids::translate_files::kAllFiles;
    static constexpr int kAllFolders = ids::translate_files::kAllFolders;
    static constexpr int kAllSubFolders = ids::translate_files::kAllSubFolders;
    static constexpr int kName = ids::translate_files::kName;
    static constexpr int kEntry = ids::translate_files::kEntry;
    static constexpr int kMp3TagV1 = ids::translate_files::kMp3TagV1;
    static constexpr int kMp3TagV2 = ids::translate_files::kMp3TagV2;
    static constexpr int kProfileBox = ids::translate_files::kProfileBox;
    static constexpr int kUseIgnore = ids::translate_files::kUseIgnore;
    static constexpr int kDirectionBox = ids::translate_files::kDirectionBox;
    static constexpr int kPrefix = ids::translate_files::kPrefix;
    static constexpr int kSuffix = ids::translate_files::kSuffix;
    static constexpr int kTranslate = ids::translate_files::kTranslate;
    static constexpr int kCancel = ids::translate_files::kCancel;
    static constexpr int kPreview = ids::translate_files::kPreview;
    static constexpr int kUndo = ids::translate_files::kUndo;
    static constexpr int kProgress = ids::translate_files::kProgress;
    static constexpr int kCurrentPath = ids::translate_files::kCurrentPath;
    static constexpr int kResults = ids::translate_files::kResults;
    static constexpr int kJournalState = ids::translate_files::kJournalState;

    // `registry` holds the path history (null: no history is kept). `journal` keeps what
    // each run changed for Undo (null: runs cannot be undone).
    TranslateFilesDialog(const storage::PersistentState& state, platform::RegistryStore* registry,
                         files::UndoJournal* journal, QWidget* parent = nullptr);
    ~TranslateFilesDialog() override; // stops a run and saves the history

    // The texts-applied step: control texts, the profile box refilled with the first slot
    // chosen, the direction box refilled, and the history loaded.
    void Localize();

    const files::FileTranslationRequest& Request() const { return request_; }
    const PathHistory& History() const { return history_; }
    FileTranslationJob& Job() { return job_; }
    // The message box of the last outcome, while it is shown.
    QMessageBox* Message() const { return message_; }
    // The legacy code page of 8-bit names and contents (empty: the user's).
    void SetLegacyCodePage(std::string name) { legacyCodePage_ = std::move(name); }

    void Translate();
    void Preview();
    void UndoLastRun();

protected:
    void reject() override;

private:
    void BuildControls();
    void ReadControls();
    // The box of an option of the request.
    QCheckBox* SwitchBox(bool files::FileTranslationRequest::*member) const;
    QLineEdit* TextBox(std::string files::FileTranslationRequest::*member) const;
    void ApplyEnablingRules();
    void FillDirections();
    void ShowHistory();
    void Browse();
    void StartRun(bool dryRun);
    void RunEnded();
    void UndoEnded(const files::UndoJournal::UndoOutcome& outcome);
    void ShowProgress();
    void ShowResult(const FileTranslationJobResult& result);
    void ShowJournalState();
    void SetRunning(bool running);
    void ForgetPreview();
    void ShowMessage(int textId, const QString& text, bool error);
    QString MessageText(int id, const char* fallback) const;

    const storage::PersistentState& state_;
    platform::RegistryStore* registry_;
    files::UndoJournal* journal_;
    files::FileTranslationRequest request_;
    PathHistory history_;
    FileTranslationJob job_;
    std::string legacyCodePage_;
    QLabel* codePageLabel_ = nullptr;
    QComboBox* codePage_ = nullptr; // detect, the locale's, or a code page
    std::optional<std::vector<files::FileChange>> preview_;
    bool refilling_ = false;

    QComboBox* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* selectedFolder_ = nullptr;
    QCheckBox* allFiles_ = nullptr;
    QCheckBox* allFolders_ = nullptr;
    QCheckBox* allSubFolders_ = nullptr;
    QCheckBox* name_ = nullptr;
    QCheckBox* entry_ = nullptr;
    QCheckBox* mp3TagV1_ = nullptr;
    QCheckBox* mp3TagV2_ = nullptr;
    QComboBox* profile_ = nullptr;
    QCheckBox* useIgnore_ = nullptr;
    QComboBox* direction_ = nullptr;
    QLineEdit* prefix_ = nullptr;
    QLineEdit* suffix_ = nullptr;
    QPushButton* translate_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* undo_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* currentPath_ = nullptr;
    QTreeView* results_ = nullptr;
    ResultListModel* resultList_ = nullptr;
    QLabel* journalState_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    // Cleared by the box itself when it goes, also while this dialog's base class deletes it.
    QPointer<QMessageBox> message_;
    QPointer<QWidget> focusBeforeRun_;
    std::string runFolder_; // the folder of the last run's path, which its result list starts from
};

} // namespace zelvano::ui
