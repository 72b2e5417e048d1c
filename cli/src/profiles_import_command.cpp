// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles_import_command.h"

#include "cli_validators.h"
#include "standards_command.h"

#include "zelvano/platform/registry_store.h"
#include "zelvano/platform/single_instance_lock.h"
#include "zelvano/platform/xdg_dirs.h"
#include "zelvano/storage/profile_storage.h"
#include "zelvano/storage/settings_store.h"

#include <CLI/CLI.hpp>

namespace zelvano::cli {

using platform::RegistryStore;

void AddProfilesImportOptions(CLI::App& command, ProfilesImportOptions& options) {
    command.add_option("PATH", options.path, "The profile file (\".ini\" is appended unless the path ends with it)");
    command.add_option("PROFILE", options.profile, "Slot name or number 1 to 10");
    command
        .add_option("--standard", options.standard,
                    "Import this standard transliteration instead of a file ('zelvano-cli standards' lists them)")
        ->check(NonEmptyValidator("a standard id", "ID"));
}

int RunProfilesImport(const ProfilesImportOptions& given, const CliSettings& settings, const CliIo& io) {
    ProfilesImportOptions options = given;
    if (!options.standard.empty()) {
        // With a standard, the one argument left is the slot.
        if (!options.profile.empty()) {
            Message(io) << "profiles import --standard ID takes only the slot: profiles import --standard ID N\n";
            return kExitUsage;
        }
        options.profile = options.path;
        int status = kExitOk;
        const auto file = StandardProfileFile(options.standard, io, status);
        if (!file)
            return status;
        options.path = file->string();
    }
    if (options.path.empty() || options.profile.empty()) {
        Message(io) << "profiles import needs a profile file and a slot: profiles import PATH N\n";
        return kExitUsage;
    }
    const auto slot = FindProfileSlot(settings, options.profile);
    if (!slot) {
        Message(io) << "unknown profile '" << options.profile << "' (use a slot name or a number 1 to 10)\n";
        return kExitUsage;
    }
    // Held until the store is written, so the desktop program cannot start in between.
    const platform::SingleInstanceLock lock;
    if (lock.Status() == platform::SingleInstanceLock::State::HeldByOther) {
        Message(io) << "Zelvano is running; close it first, or it would overwrite the imported profile when it exits\n";
        return kExitFailed;
    }

    const auto path = platform::UserRegistryPath();
    if (RegistryStore::Open(path, RegistryStore::Mode::ReadOnly).damaged) {
        Message(io) << "the settings store " << path.string() << " is damaged; start Zelvano once to set it aside\n";
        return kExitFailed;
    }
    const auto opened = RegistryStore::Open(path, RegistryStore::Mode::ReadWrite);
    if (!opened.store) {
        Message(io) << "cannot open the settings store " << path.string() << "\n";
        return kExitFailed;
    }
    storage::StorageEnvironment env;
    env.registry = opened.store.get();
    env.directory = platform::DataFolder();
    const storage::StoredVersion version = storage::ReadStoredVersion(env.registry);
    const bool empty = !env.registry->OpenKey(RegistryStore::kRoot, storage::kApplicationKeyPath);
    if (version != storage::StoredVersion::Current && !empty) {
        Message(io) << "the settings store " << path.string()
                    << " holds settings of another version; start Zelvano once to reset it\n";
        return kExitFailed;
    }

    storage::PersistentState state = storage::DefaultState();
    if (!empty)
        storage::Load(env, state, nullptr);
    if (storage::ImportProfile(options.path, *slot, state.profiles.profiles[*slot]) ==
        storage::ImportResult::CannotImport) {
        Message(io) << "Cannot import: nothing could be read from " << options.path << "\n";
        return kExitFailed;
    }
    // Only the imported slot is written (a store without settings gets its "Version" too):
    // the desktop program's whole save would also write, and remove, its profile and text
    // files.
    if (!storage::SaveProfileSlot(env, state, *slot)) {
        Message(io) << "cannot write profile " << *slot + 1 << " '" << state.storage.profileNames[*slot] << "'\n";
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace zelvano::cli
