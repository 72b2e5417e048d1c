// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// zelvano-cli profiles import: reads a profile file into one slot of the settings store.

#include "cli_io.h"
#include "cli_settings.h"

#include <string>

namespace CLI {
class App;
}

namespace zelvano::cli {

struct ProfilesImportOptions {
    std::string path;
    std::string profile;
    std::string standard; // imports this standard transliteration; then the one argument is the slot
};

void AddProfilesImportOptions(CLI::App& command, ProfilesImportOptions& options);
// Refuses while the desktop program runs (it would overwrite the slot when it exits).
int RunProfilesImport(const ProfilesImportOptions& options, const CliSettings& settings, const CliIo& io);

} // namespace zelvano::cli
