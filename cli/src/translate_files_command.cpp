// SPDX-License-Identifier: GPL-3.0-or-later
#include "translate_files_command.h"

#include "cli_validators.h"
#include "fd_io.h"
#include "zelvano/core/unicode.h"
#include "zelvano/files/file_translation.h"
#include "zelvano/files/translation_service.h"
#include "zelvano/files/undo_journal.h"
#include "zelvano/platform/legacy_codepage.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <functional>

namespace zelvano::cli {
namespace {

// "N of M items" on one line of a terminal, redrawn at most a few times a second.
class ProgressLine {
public:
    explicit ProgressLine(const CliIo& io) : io_(io) {}

    void Show(std::size_t done, std::size_t found) {
        if (!io_.errIsTerminal)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (shown_ && done < found && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        shown_ = true;
        io_.err << "\r\x1b[Kzelvano-cli: " << done << " of " << found << " items" << std::flush;
    }
    // Clears the line before another message takes it.
    void Clear() {
        if (shown_)
            io_.err << "\r\x1b[K" << std::flush;
    }
    void End() {
        if (shown_)
            io_.err << "\n" << std::flush;
        shown_ = false;
    }

private:
    const CliIo& io_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace

void AddTranslateFilesOptions(CLI::App& command, TranslateFilesOptions& options) {
    auto* path = command.add_option("PATH", options.request.path, "The file or folder to translate");
    command.add_option("-p,--profile", options.profile, "Profile by slot name or number 1 to 10 (default: current)")
        ->check(ProfileNameValidator());
    command.add_flag("-r,--reverse", options.reverse, "Convert bottom language to top");
    for (const files::RequestSwitch& option : files::RequestSwitches())
        command.add_flag("--" + std::string(option.flag), options.request.*option.member, std::string(option.help));
    for (const files::RequestText& option : files::RequestTexts())
        command.add_option("--" + std::string(option.flag), options.request.*option.member, option.help);
    command.add_option("--codepage", options.codePage,
                       "The code page of 8-bit text for this run, or 'locale' for the locale's; without it each "
                       "file's code page is detected");
    auto* dryRun = command.add_flag("--dry-run", options.dryRun,
                                    "Change nothing; print each rename and rewrite that would happen");
    auto* undo =
        command.add_flag("--undo", options.undo, "Put back every name and byte the last translation changed (no PATH)");
    auto* noUndo = command.add_flag("--no-undo", options.noUndo, "Keep no undo journal for this run");
    undo->excludes(path)->excludes(dryRun)->excludes(noUndo);
    // PATH is required unless the run is an undo.
    command.callback([path, undo] {
        if (path->count() == 0 && undo->count() == 0)
            throw CLI::RequiredError("PATH");
    });
}

namespace {

// " (in CP1251)" for a rewrite of 8-bit text that is not UTF-8.
std::string InCodePage(const files::FileChange& change) {
    return change.codePage.empty() ? std::string() : " (in " + change.codePage + ")";
}

std::string KiB(std::uintmax_t bytes) {
    return std::to_string((bytes + 1023) / 1024) + " KiB";
}

int RunUndo(files::UndoJournal& journal, const CliIo& io) {
    const auto outcome = journal.Undo();
    switch (files::EndOf(outcome)) {
    case files::UndoEnd::Undone:
        break;
    case files::UndoEnd::NothingToUndo:
        Message(io) << "there is no translation to undo\n";
        return kExitFailed;
    case files::UndoEnd::NothingChanged:
        Message(io) << "cannot undo the last translation; nothing was changed:\n";
        break;
    case files::UndoEnd::Stopped:
        // What was put back is off the list; the rest stays for another --undo.
        Message(io) << "cannot undo the whole last translation; " << outcome.restored
                    << (outcome.restored == 1 ? " change put back" : " changes put back") << ", then stopped at:\n";
        break;
    }
    if (!outcome.undone) {
        for (const std::string& problem : outcome.problems)
            io.err << "  " << problem << "\n";
        return kExitFailed;
    }
    OutputFile output(io.out);
    output.Write("Undone: " + std::to_string(outcome.restored) + " changes put back\n");
    return output.Finish() ? kExitOk : kExitFailed;
}

} // namespace

int RunTranslateFiles(const TranslateFilesOptions& options, const CliSettings& settings, const CliIo& io) {
    files::UndoJournal journal(options.undoFolder.empty() ? files::UndoJournal::DefaultFolder()
                                                          : std::filesystem::path(options.undoFolder));
    if (options.undo)
        return RunUndo(journal, io);
    files::FileTranslationRequest request = options.request;
    request.profileIndex = settings.profiles.current;
    if (!options.profile.empty()) {
        const auto slot = FindProfileSlot(settings, options.profile);
        if (!slot) {
            Message(io) << "unknown profile '" << options.profile << "' (use a slot name or a number 1 to 10)\n";
            return kExitUsage;
        }
        request.profileIndex = *slot;
    }
    for (const files::RequestText& option : files::RequestTexts()) {
        if (auto problem = files::AffixProblem("--" + std::string(option.flag), request.*option.member)) {
            Message(io) << *problem << "\n";
            return kExitUsage;
        }
    }
    files::FileTranslationSettings fileSettings;
    fileSettings.profiles = &settings.profiles;
    fileSettings.switches = settings.switches;
    const bool givenCodePage = !options.codePage.empty() && options.codePage != "locale";
    fileSettings.legacyCodePage = givenCodePage ? options.codePage : platform::LegacyCodePageName();
    fileSettings.detectCodePage = options.codePage.empty();
    if (!platform::LegacyCodec::Open(fileSettings.legacyCodePage)) {
        Message(io) << "unknown code page '" << fileSettings.legacyCodePage << "'\n";
        return kExitUsage;
    }

    if (!request.name && !request.entry && !request.mp3TagV1 && !request.mp3TagV2) {
        Message(io) << "translate-files needs at least one operation: --name (file names), --entry (text contents), "
                       "--mp3-tag-v1, --mp3-tag-v2 (MP3 tags)\n";
        return kExitUsage;
    }
    request.direction = options.reverse ? core::Direction::BottomToTop : core::Direction::TopToBottom;

    OutputFile output(io.out);
    ProgressLine progress(io);
    files::FileTranslationRun run;
    run.dryRun = options.dryRun;
    run.onProgress = [&](std::size_t done, std::size_t found) { progress.Show(done, found); };
    run.onFailure = [&](const files::FileFailure& failure) {
        progress.Clear();
        Message(io) << failure.path << ": " << failure.reason << "\n";
    };
    // A dry run lists what it would do; a run with -v lists what it did, in the same words.
    std::function<void(const files::FileChange&)> report;
    if (options.dryRun || options.verbose) {
        report = [&](const files::FileChange& change) {
            switch (change.kind) {
            case files::FileChangeKind::Rename:
                output.Write("rename " + change.path + " -> " + change.newPath + "\n");
                break;
            case files::FileChangeKind::ContentRewrite:
                output.Write("rewrite " + change.path + InCodePage(change) + "\n");
                break;
            case files::FileChangeKind::TagRewrite:
                output.Write("rewrite tag " + change.path + InCodePage(change) + "\n");
                break;
            }
        };
    }
    run.onChange = report;
    const bool journaled = !options.dryRun && !options.noUndo;
    const files::TranslationOutcome outcome =
        files::TranslateFiles(request, fileSettings, journaled ? &journal : nullptr, run);
    if (outcome.journalProblem) {
        Message(io) << *outcome.journalProblem << " (--no-undo runs without it)\n";
        return kExitFailed;
    }
    progress.End();
    if (journaled) {
        // Said on a terminal only: scripts read standard error for the items that failed.
        if (const auto summary = journal.Describe(); summary.exists && io.errIsTerminal) {
            Message(io) << "undo keeps " << summary.changes << " changes in " << KiB(summary.bytes)
                        << " (translate-files --undo)\n";
        }
    }
    if (!outcome.done) {
        Message(io) << "Cannot translate\n";
        return kExitFailed;
    }
    // "Done" alone would hide that every change failed or there was none to make.
    if (outcome.changes == 0)
        Message(io) << (options.dryRun ? "nothing would be changed\n" : "nothing was changed\n");
    output.Write("Done\n");
    if (!output.Finish()) {
        Message(io) << "cannot write the output\n";
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace zelvano::cli
