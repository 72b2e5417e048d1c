// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs TranslatePath with the test profile and collects what it reports.

#include "temp_tree.h"
#include "zelvano/files/file_translation.h"
#include "zelvano/files/undo_journal.h"

#include <string>
#include <vector>

namespace zelvano::files::testing {

struct Outcome {
    bool done = false;
    std::vector<FileChange> changes;
    std::vector<FileFailure> failures;
};

// The test profile in slot 0, default switches and CP1251 for 8-bit text.
FileTranslationSettings TestSettings();

Outcome Translate(FileTranslationRequest& request, const FileTranslationSettings& settings = TestSettings(),
                  bool dryRun = false);

// Runs the request with the journal hooked in through the service the dialog and the CLI use.
Outcome JournaledRun(FileTranslationRequest request, UndoJournal& journal);

// An MP3 file: `audio` and an ID3v1 tag with `title`.
std::string Id3v1File(std::string_view audio, std::string_view title);

// "rename a -> b", "content a", "tag a", with paths relative to `root`.
std::vector<std::string> Describe(const std::vector<FileChange>& changes, const std::string& root);

std::string Utf16Le(std::u16string_view text); // FF FE and the text

} // namespace zelvano::files::testing
