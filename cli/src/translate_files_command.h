// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// zelvano-cli translate-files: file translation on a file or a folder tree.

#include "cli_io.h"
#include "cli_settings.h"
#include "zelvano/files/file_translation.h"

#include <string>

namespace CLI {
class App;
}

namespace zelvano::cli {

struct TranslateFilesOptions {
    // The path, the on/off options, the prefix and the suffix, set by their flags.
    files::FileTranslationRequest request;
    std::string profile;
    bool reverse = false;
    std::string codePage;
    bool dryRun = false;
    bool undo = false;      // put back what the last run changed
    bool noUndo = false;    // keep no undo journal for this run
    std::string undoFolder; // the undo journal (empty: the user's)
    bool verbose = false;   // a real run lists each change as a dry run does
};

void AddTranslateFilesOptions(CLI::App& command, TranslateFilesOptions& options);
int RunTranslateFiles(const TranslateFilesOptions& options, const CliSettings& settings, const CliIo& io);

} // namespace zelvano::cli
