#pragma once
// The Translate Files dialog: the path with its history, the options of a file translation,
// Preview, Translate and Undo. Modeless, created hidden once and shown or hidden by its
// owner; Cancel and the window's close only hide it (Cancel stops a run first).
//
// A run goes on a worker thread: a progress bar shows the items done and the path being
// worked on, and the list below shows what a preview would change, or after a run what was
// changed and what failed. After a preview, Translate makes exactly the listed changes.

#include "zelvano/files/file_translation.h"
#include "zelvano/storage/settings_store.h"
#include "zelvano/ui/file_translation_job.h"
#include "zelvano/ui/path_history.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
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
    // Control ids.
    static constexpr int kPathBox = 1017;
    static constexpr int kBrowse = 1018;
    static constexpr int kSelectedFolder = 1020;
    static constexpr int kAllFiles = 1021;
    static constexpr int kAllFolders = 1022;
    static constexpr int kAllSubFolders = 1023;
    static constexpr int kName = 1025;
    static constexpr int kEntry = 1026;
    static constexpr int kMp3TagV1 = 1027;
    static constexpr int kMp3TagV2 = 1028;
    static constexpr int kProfileBox = 1006;
    static constexpr int kUseIgnore = 1033;
    static constexpr int kDirectionBox = 1031;
    static constexpr int kPrefix = 1035;
    static constexpr int kSuffix = 1036;
    static constexpr int kTranslate = 1039;
    static constexpr int kCancel = 2;
    static constexpr int kPreview = 1200;
    static constexpr int kUndo = 1201;
    static constexpr int kProgress = 1202;
    static constexpr int kCurrentPath = 1203;
    static constexpr int kResults = 1204;
    static constexpr int kJournalState = 1205;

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
    void ApplyEnablingRules();
    void FillDirections();
    void ShowHistory();
    void Browse();
    void StartRun(bool dryRun);
    void RunEnded();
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
    QMessageBox* message_ = nullptr;
    QPointer<QWidget> focusBeforeRun_;
    std::string runFolder_; // the folder of the last run's path, which its result list starts from
};

} // namespace zelvano::ui
