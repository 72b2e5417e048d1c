// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// zelvano-cli profiles export: writes one profile to a profile file.

#include "cli_io.h"
#include "cli_settings.h"

#include <string>

namespace CLI {
class App;
}

namespace zelvano::cli {

struct ProfilesExportOptions {
    std::string profile;
    std::string path;
    bool ansi = false;
};

void AddProfilesExportOptions(CLI::App& command, ProfilesExportOptions& options);
int RunProfilesExport(const ProfilesExportOptions& options, const CliSettings& settings, const CliIo& io);

} // namespace zelvano::cli
