// SPDX-License-Identifier: GPL-3.0-or-later
#include "translate_helpers.h"

#include "zelvano/core/unicode.h"
#include "zelvano/files/translation_service.h"

#include <gtest/gtest.h>

namespace zelvano::files::testing {

FileTranslationSettings TestSettings() {
    static const core::ProfileSet profiles = TestProfileSet();
    FileTranslationSettings settings;
    settings.profiles = &profiles;
    settings.legacyCodePage = "CP1251";
    return settings;
}

Outcome Translate(FileTranslationRequest& request, const FileTranslationSettings& settings, bool dryRun) {
    Outcome outcome;
    FileTranslationRun run;
    run.dryRun = dryRun;
    run.onChange = [&](const FileChange& change) { outcome.changes.push_back(change); };
    run.onFailure = [&](const FileFailure& failure) { outcome.failures.push_back(failure); };
    outcome.done = TranslatePath(request, settings, run);
    return outcome;
}

Outcome JournaledRun(FileTranslationRequest request, UndoJournal& journal) {
    Outcome outcome;
    FileTranslationRun run;
    run.onChange = [&](const FileChange& change) { outcome.changes.push_back(change); };
    run.onFailure = [&](const FileFailure& failure) { outcome.failures.push_back(failure); };
    const TranslationOutcome result = TranslateFiles(request, TestSettings(), &journal, run);
    EXPECT_FALSE(result.journalProblem) << *result.journalProblem;
    outcome.done = result.done;
    return outcome;
}

std::string Id3v1File(std::string_view audio, std::string_view title) {
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    return std::string(audio) + tag;
}

std::vector<std::string> Describe(const std::vector<FileChange>& changes, const std::string& root) {
    const auto relative = [&](const std::string& path) {
        return path.starts_with(root + "/") ? path.substr(root.size() + 1) : path;
    };
    std::vector<std::string> lines;
    for (const auto& change : changes) {
        switch (change.kind) {
        case FileChangeKind::Rename:
            lines.push_back("rename " + relative(change.path) + " -> " + relative(change.newPath));
            break;
        case FileChangeKind::ContentRewrite:
            lines.push_back("content " + relative(change.path));
            break;
        case FileChangeKind::TagRewrite:
            lines.push_back("tag " + relative(change.path));
            break;
        }
    }
    return lines;
}

std::string Utf16Le(std::u16string_view text) {
    return "\xFF\xFE" + core::Utf16Bytes(text, false);
}

} // namespace zelvano::files::testing
