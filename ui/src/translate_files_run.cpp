// SPDX-License-Identifier: GPL-3.0-or-later
// Runs, previews and undos of the Translate Files dialog, on its worker, and their outcome.

#include "translate_files_parts.h"
#include "zelvano/files/translation_service.h"
#include "zelvano/files/undo_journal.h"
#include "zelvano/platform/legacy_codepage.h"
#include "zelvano/ui/translate_files_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <climits>

namespace zelvano::ui {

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
    if (!job_.Start(request_, state_.profiles, state_.settings.Switches(), codePage, dryRun, std::move(plan),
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
        ShowMessage(kCannotUndo,
                    result.journalInUse ? MessageText(kJournalInUse, kJournalInUseEnglish)
                                        : ToQt(*result.journalProblem),
                    true);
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
    QString text = result.cancelled
                       ? MessageText(kCancelledCount, "Cancelled after looking at %1 items.").arg(result.itemsDone)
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
        ShowMessage(kUndoneText, MessageText(kUndoneText, "Undone: %1 changes put back.").arg(outcome.restored), false);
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
    if (outcome.journalInUse) {
        text += QLatin1Char('\n') + MessageText(kJournalInUse, kJournalInUseEnglish);
    } else {
        for (const std::string& problem : outcome.problems)
            text += QLatin1Char('\n') + ToQt(problem);
    }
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
