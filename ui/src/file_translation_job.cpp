// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/file_translation_job.h"

#include "zelvano/files/translation_service.h"
#include "zelvano/platform/legacy_codepage.h"

#include <QThread>

namespace zelvano::ui {

FileTranslationPlan::FileTranslationPlan(const std::vector<files::FileChange>& changes) {
    for (const files::FileChange& change : changes)
        changes_.emplace(static_cast<int>(change.kind), change.path, change.newPath);
}

bool FileTranslationPlan::Contains(const files::FileChange& change) const {
    return changes_.contains({static_cast<int>(change.kind), change.path, change.newPath});
}

struct FileTranslationJob::Work {
    files::FileTranslationRequest request;
    core::ProfileSet profiles;
    files::FileTranslationSettings settings;
    bool dryRun = false;
    std::optional<FileTranslationPlan> plan;
    FileTranslationHooks hooks;
    files::UndoJournal* undo = nullptr; // an undo of this journal's last run, not a run
    FileTranslationJobResult result;
};

FileTranslationJob::FileTranslationJob(QObject* parent) : QObject(parent) {}

FileTranslationJob::~FileTranslationJob() {
    Cancel();
    Wait();
}

bool FileTranslationJob::Start(const files::FileTranslationRequest& request, const core::ProfileSet& profiles,
                               core::ConversionSwitches switches, std::string legacyCodePage, bool dryRun,
                               std::optional<FileTranslationPlan> plan, FileTranslationHooks hooks) {
    auto work = std::make_unique<Work>();
    work->request = request;
    work->profiles = profiles;
    work->settings.profiles = &work->profiles;
    work->settings.switches = switches;
    // Without a code page each file's is detected, the locale's serving where it cannot be.
    work->settings.detectCodePage = legacyCodePage.empty();
    work->settings.legacyCodePage = legacyCodePage.empty() ? platform::LegacyCodePageName() : std::move(legacyCodePage);
    work->dryRun = dryRun;
    work->plan = std::move(plan);
    work->hooks = std::move(hooks);
    return Launch(std::move(work));
}

bool FileTranslationJob::StartUndo(files::UndoJournal& journal) {
    auto work = std::make_unique<Work>();
    work->undo = &journal;
    return Launch(std::move(work));
}

bool FileTranslationJob::Launch(std::unique_ptr<Work> work) {
    if (Running())
        return false;
    if (thread_ != nullptr) {
        thread_->wait();
        Collect();
    }
    work_ = std::move(work);
    cancel_ = false;
    done_ = 0;
    found_ = 0;
    {
        const std::lock_guard lock(pathMutex_);
        path_.clear();
    }
    Work* running = work_.get();
    thread_ = QThread::create([this, running] { Run(*running); });
    thread_->setParent(this);
    QThread* started = thread_;
    connect(thread_, &QThread::finished, this, [this, started] {
        if (thread_ == started)
            Collect();
    });
    thread_->start();
    return true;
}

void FileTranslationJob::Collect() {
    result_ = std::move(work_->result);
    thread_->deleteLater();
    thread_ = nullptr;
    emit Finished();
}

void FileTranslationJob::Run(Work& work) {
    FileTranslationJobResult& result = work.result;
    if (work.undo != nullptr) {
        result.undo = work.undo->Undo();
        result.done = result.undo->undone;
        return;
    }
    result.dryRun = work.dryRun;
    files::FileTranslationRun run;
    run.dryRun = work.dryRun;
    run.isCancelled = [this] { return cancel_.load(std::memory_order_relaxed); };
    run.onProgress = [this](std::size_t done, std::size_t found) {
        done_.store(done, std::memory_order_relaxed);
        found_.store(found, std::memory_order_relaxed);
    };
    run.onItem = [this](const std::string& path) {
        const std::lock_guard lock(pathMutex_);
        path_ = path;
    };
    run.onChange = [&](const files::FileChange& change) { result.changes.push_back(change); };
    run.onFailure = [&](const files::FileFailure& failure) { result.failures.push_back(failure); };
    if (work.plan || work.hooks.beforeChange) {
        run.beforeChange = [&](const files::FileChange& change, files::ChangeSite& site) -> std::optional<std::string> {
            if (work.plan && !work.plan->Contains(change))
                return std::string("left alone: the preview did not list this change");
            if (work.hooks.beforeChange)
                return work.hooks.beforeChange(change, site);
            return std::nullopt;
        };
    }
    files::TranslationOutcome outcome = files::TranslateFiles(work.request, work.settings, work.hooks.journal, run);
    result.done = outcome.done;
    result.journalProblem = std::move(outcome.journalProblem);
    result.journalInUse = outcome.journalInUse;
    result.cancelled = cancel_.load();
    result.itemsDone = done_.load();
    result.itemsFound = found_.load();
}

void FileTranslationJob::Cancel() {
    cancel_ = true;
}

bool FileTranslationJob::Running() const {
    return thread_ != nullptr && !thread_->isFinished();
}

void FileTranslationJob::Wait() {
    if (thread_ != nullptr)
        thread_->wait();
}

FileTranslationProgress FileTranslationJob::Progress() const {
    FileTranslationProgress progress;
    progress.done = done_.load(std::memory_order_relaxed);
    progress.found = found_.load(std::memory_order_relaxed);
    const std::lock_guard lock(pathMutex_);
    progress.path = path_;
    return progress;
}

} // namespace zelvano::ui
