// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles_export_command.h"

#include "zelvano/storage/profile_storage.h"

#include <CLI/CLI.hpp>

namespace zelvano::cli {

void AddProfilesExportOptions(CLI::App& command, ProfilesExportOptions& options) {
    command.add_option("PROFILE", options.profile, "Slot name or number 1 to 10")->required();
    command.add_option("PATH", options.path, "The profile file to write (no extension is added)")->required();
    command.add_flag("--ansi", options.ansi, "Write the legacy code page without a byte-order mark, not UTF-16LE");
}

int RunProfilesExport(const ProfilesExportOptions& options, const CliSettings& settings, const CliIo& io) {
    const auto slot = FindProfileSlot(settings, options.profile);
    if (!slot) {
        Message(io) << "unknown profile '" << options.profile << "' (use a slot name or a number 1 to 10)\n";
        return kExitUsage;
    }
    switch (storage::ExportProfile(settings.profiles.profiles[*slot], options.path, !options.ansi)) {
    case storage::ExportResult::Done:
        return kExitOk;
    case storage::ExportResult::NotCreated:
        Message(io) << "cannot create " << options.path << "\n";
        break;
    case storage::ExportResult::CannotExport:
        Message(io) << "Cannot export\n";
        break;
    }
    return kExitFailed;
}

} // namespace zelvano::cli
