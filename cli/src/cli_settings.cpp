// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_settings.h"

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/platform/xdg_dirs.h"
#include "zelvano/resources/listing_strings.h"
#include "zelvano/storage/settings_store.h"

#include <charconv>

namespace zelvano::cli {

CliSettings DefaultCliSettings() {
    CliSettings settings;
    settings.profiles = core::BuiltinProfileSet();
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        settings.slotNames[slot] = std::string(core::BuiltinProfileName(slot));
    }
    return settings;
}

CliSettings LoadCliSettings(std::ostream& err, bool verbose) {
    using platform::RegistryStore;
    const auto path = platform::UserRegistryPath();
    // A store that is missing is the usual state before the desktop program first ends, so
    // only -v says so; a store that is there but unusable is said every time.
    const auto useDefaults = [&err, verbose](const std::string& why, bool always = true) {
        if (verbose || always)
            err << "zelvano-cli: " << why << "; using the built-in profiles and default settings\n";
        return DefaultCliSettings();
    };
    const auto opened = RegistryStore::Open(path, RegistryStore::Mode::ReadOnly);
    if (!opened.store) {
        if (opened.missing)
            return useDefaults("no settings store at " + path.string(), false);
        if (opened.damaged)
            return useDefaults("the settings store " + path.string() + " is damaged");
        return useDefaults("cannot open the settings store " + path.string());
    }
    if (storage::ReadStoredVersion(opened.store.get()) != storage::StoredVersion::Current) {
        return useDefaults("the settings store " + path.string() + " holds no settings of this version");
    }
    storage::StorageEnvironment env;
    env.registry = opened.store.get();
    env.directory = platform::DataFolder();
    storage::PersistentState state = storage::DefaultState();
    storage::Load(env, state, nullptr);

    CliSettings settings;
    settings.profiles = state.profiles; // copies the slots only
    settings.profiles.current = state.profiles.current;
    settings.slotNames = state.storage.profileNames;
    settings.switches = state.settings.Switches();
    settings.autoDirection =
        state.settings.autoDirection == 1 ? core::Direction::BottomToTop : core::Direction::TopToBottom;
    settings.interfaceLanguage = state.interfaceLanguage;
    settings.listingStrings = resources::ListingStringsFor(state.interfaceLanguage);
    settings.fromStore = true;
    return settings;
}

std::optional<std::size_t> FindProfileSlot(const CliSettings& settings, std::string_view nameOrNumber) {
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        if (settings.slotNames[slot] == nameOrNumber)
            return slot;
    }
    std::size_t number = 0;
    const auto* end = nameOrNumber.data() + nameOrNumber.size();
    const auto [ptr, ec] = std::from_chars(nameOrNumber.data(), end, number);
    if (ec == std::errc() && ptr == end && number >= 1 && number <= core::kProfileSlotCount)
        return number - 1;
    return std::nullopt;
}

} // namespace zelvano::cli
