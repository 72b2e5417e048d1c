// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// zelvano-cli profiles: lists the ten slots, or shows the listing of one or all.

#include "cli_io.h"
#include "cli_settings.h"

#include <string>

namespace CLI {
class App;
}

namespace zelvano::cli {

struct ProfilesOptions {
    std::string which; // slot name, number, "all", or empty for the current profile
    std::string view = "translation";
};

int RunProfilesList(const CliSettings& settings, const CliIo& io);
void AddProfilesShowOptions(CLI::App& command, ProfilesOptions& options);
int RunProfilesShow(const ProfilesOptions& options, const CliSettings& settings, const CliIo& io);

} // namespace zelvano::cli
