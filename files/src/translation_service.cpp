// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/files/translation_service.h"

#include "zelvano/core/unicode.h"

#include <array>

namespace zelvano::files {
namespace {

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

constexpr std::array kSwitches = {
    RequestSwitch{"use-ignore", "Honour ignore markers in names and contents", &FileTranslationRequest::applyIgnore},
    RequestSwitch{"selected-folder", "Rename the folder PATH itself", &FileTranslationRequest::selectedFolder},
    RequestSwitch{"all-files", "Process the files of the folder", &FileTranslationRequest::allFiles},
    RequestSwitch{"all-folders", "Rename the subfolders met", &FileTranslationRequest::allFolders},
    RequestSwitch{"all-subfolders", "Descend into subfolders", &FileTranslationRequest::allSubFolders},
    RequestSwitch{"name", "Rename files", &FileTranslationRequest::name},
    RequestSwitch{"entry", "Convert the text content of files", &FileTranslationRequest::entry},
    RequestSwitch{"mp3-tag-v1", "Convert the ID3v1 tag of files", &FileTranslationRequest::mp3TagV1},
    RequestSwitch{"mp3-tag-v2", "Convert the ID3v2 tag of files", &FileTranslationRequest::mp3TagV2},
};

} // namespace

std::optional<std::string> AffixProblem(std::string_view what, std::string_view text) {
    if (core::FindInvalidUtf8(text))
        return std::string(what) + " is not valid UTF-8";
    if (CharacterCount(text) > kAffixMaxCharacters)
        return std::string(what) + " is longer than " + std::to_string(kAffixMaxCharacters) + " characters";
    if (text.find('/') != std::string_view::npos)
        return std::string(what) + " must not contain '/'";
    return std::nullopt;
}

std::span<const RequestSwitch> RequestSwitches() {
    return kSwitches;
}

std::span<const RequestText> RequestTexts() {
    static const std::array texts = {
        RequestText{"prefix",
                    "Put before every new name (at most " + std::to_string(kAffixMaxCharacters) + " characters)",
                    &FileTranslationRequest::prefix},
        RequestText{"suffix", "Put after the converted part of every new name, before its extension",
                    &FileTranslationRequest::suffix},
    };
    return texts;
}

TranslationOutcome TranslateFiles(FileTranslationRequest& request, const FileTranslationSettings& settings,
                                  UndoJournal* journal, const FileTranslationRun& run) {
    TranslationOutcome outcome;
    const bool journaled = journal != nullptr && !run.dryRun;
    FileTranslationRun steered = run;
    if (journaled) {
        if (auto problem = journal->Begin()) {
            outcome.journalProblem = std::move(problem);
            outcome.journalInUse = journal->HeldByAnotherRun();
            return outcome;
        }
        steered.beforeChange = [&](const FileChange& change, ChangeSite& site) -> std::optional<std::string> {
            if (run.beforeChange) {
                if (auto reason = run.beforeChange(change, site))
                    return reason;
            }
            return journal->BeforeChange(change, site);
        };
    }
    steered.onChange = [&](const FileChange& change) {
        if (journaled)
            journal->AfterChange(change);
        ++outcome.changes;
        if (run.onChange)
            run.onChange(change);
    };
    outcome.done = TranslatePath(request, settings, steered);
    if (journaled)
        journal->End();
    return outcome;
}

UndoEnd EndOf(const UndoJournal::UndoOutcome& outcome) {
    if (outcome.undone)
        return UndoEnd::Undone;
    if (outcome.problems.empty())
        return UndoEnd::NothingToUndo;
    return outcome.restored == 0 ? UndoEnd::NothingChanged : UndoEnd::Stopped;
}

} // namespace zelvano::files
