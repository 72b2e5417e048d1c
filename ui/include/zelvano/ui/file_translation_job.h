// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One file translation on a worker thread, so the windows stay responsive however large the
// tree. The job works on copies of the request, the profiles and the switches taken when it
// starts. Progress is read by polling (`Progress`), which costs the run nothing per item; the
// changes and failures are handed over when the run has ended (`finished`).

#include "zelvano/core/profile.h"
#include "zelvano/files/file_translation.h"
#include "zelvano/files/undo_journal.h"

#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class QThread;

namespace zelvano::ui {

struct FileTranslationJobResult {
    bool done = false; // TranslatePath's answer: false is "Cannot translate"
    // Why the journal could not be kept: the run was then not started.
    std::optional<std::string> journalProblem;
    bool journalInUse = false; // the problem is another run holding the journal
    bool cancelled = false;    // stopped by Cancel before its end
    bool dryRun = false;
    std::size_t itemsDone = 0;
    std::size_t itemsFound = 0;
    std::vector<files::FileChange> changes;
    std::vector<files::FileFailure> failures;
    // For an undo (StartUndo) in place of a run: what it put back.
    std::optional<files::UndoJournal::UndoOutcome> undo;
};

struct FileTranslationProgress {
    std::size_t done = 0;
    std::size_t found = 0;
    std::string path; // the item being worked on
};

// The changes a preview listed; a run given a plan makes only these.
class FileTranslationPlan {
public:
    explicit FileTranslationPlan(const std::vector<files::FileChange>& changes);
    bool Contains(const files::FileChange& change) const;
    bool Empty() const { return changes_.empty(); }

private:
    std::set<std::tuple<int, std::string, std::string>> changes_;
};

// What a run does besides translating.
struct FileTranslationHooks {
    // Keeps each change of a real run for Undo; locked by the run on the worker thread.
    files::UndoJournal* journal = nullptr;
    // Asked on the worker before each change, after the plan and before the journal.
    std::function<std::optional<std::string>(const files::FileChange&, files::ChangeSite&)> beforeChange;
};

class FileTranslationJob : public QObject {
    Q_OBJECT
public:
    explicit FileTranslationJob(QObject* parent = nullptr);
    ~FileTranslationJob() override; // cancels a run and waits for it

    // Starts a run; false while another one runs. With a plan, changes the plan does not
    // list are left undone and reported as failures.
    bool Start(const files::FileTranslationRequest& request, const core::ProfileSet& profiles,
               core::ConversionSwitches switches, std::string legacyCodePage, bool dryRun,
               std::optional<FileTranslationPlan> plan = std::nullopt, FileTranslationHooks hooks = {});
    // Undoes the last run of `journal` on the worker thread, which may take seconds for a
    // large run; `finished` follows as for a run, with Result().undo set. False while
    // another job runs. An undo cannot be cancelled: it either puts everything back or
    // stops at the first item it cannot restore. The journal must not be used elsewhere
    // until `finished`.
    bool StartUndo(files::UndoJournal& journal);
    // Asks the run to stop before its next item.
    void Cancel();
    bool Running() const;
    // Blocks until the run has ended (tests and shutdown).
    void Wait();

    FileTranslationProgress Progress() const;
    // Valid after `finished`.
    const FileTranslationJobResult& Result() const { return result_; }

signals:
    void Finished();

private:
    struct Work;
    void Run(Work& work);
    // False while another job runs.
    bool Launch(std::unique_ptr<Work> work);
    // Takes the result of an ended run.
    void Collect();

    QThread* thread_ = nullptr;
    std::unique_ptr<Work> work_;
    std::atomic<bool> cancel_{false};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> found_{0};
    mutable std::mutex pathMutex_;
    std::string path_;
    FileTranslationJobResult result_;
};

} // namespace zelvano::ui
