// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/storage/settings_store.h"

#include "file_bytes.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/platform/autostart.h"
#include "zelvano/platform/xdg_dirs.h"
#include "zelvano/storage/pane_texts.h"
#include "zelvano/storage/profile_storage.h"

#include <algorithm>
#include <set>

namespace zelvano::storage {
namespace {

namespace fs = std::filesystem;
using platform::RegistryStore;
using Key = RegistryStore::Key;

constexpr std::string_view kStorageKey = "Storage";

std::string ProfileValueName(std::size_t slot) {
    return "Profile" + std::to_string(slot + 1);
}

void ReadStorageSettings(const RegistryStore& registry, Key appKey, StorageSettings& storage) {
    const auto key = registry.OpenKey(appKey, kStorageKey);
    if (!key)
        return;
    storage.textStorage = registry.GetDword(*key, "TextStorage").value_or(kStoreInRegistry);
    storage.profilesStorage = registry.GetDword(*key, "ProfilesStorage").value_or(kStoreInRegistry);
    const StorageSettings defaults;
    const std::array<std::string_view, kPaneCount> textValues = {"LangTop", "LangBottom"};
    for (std::size_t i = 0; i < kPaneCount; ++i) {
        storage.textNames[i] = registry.GetString(*key, textValues[i]).value_or(defaults.textNames[i]);
    }
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        storage.profileNames[slot] =
            registry.GetString(*key, ProfileValueName(slot)).value_or(defaults.profileNames[slot]);
    }
}

bool WriteStorageSettings(RegistryStore& registry, Key appKey, const StorageSettings& storage) {
    const auto key = registry.CreateKey(appKey, kStorageKey);
    if (!key)
        return false;
    bool ok = registry.SetDword(*key, "TextStorage", storage.textStorage);
    ok &= registry.SetDword(*key, "ProfilesStorage", storage.profilesStorage);
    ok &= registry.SetString(*key, "LangTop", storage.textNames[0]);
    ok &= registry.SetString(*key, "LangBottom", storage.textNames[1]);
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        ok &= registry.SetString(*key, ProfileValueName(slot), storage.profileNames[slot]);
    }
    return ok;
}

// The version check. `useStore` becomes false when the stored state must not be read.
bool CheckVersion(StorageEnvironment& env, const ResetQuestion& askReset, bool& useStore) {
    useStore = env.registry != nullptr;
    if (!useStore)
        return true;
    const StoredVersion version = ReadStoredVersion(env.registry);
    if (version == StoredVersion::Current)
        return true;
    const bool hasKey = env.registry->OpenKey(RegistryStore::kRoot, kApplicationKeyPath).has_value();
    if (!hasKey)
        return true; // a first run: nothing to reset, nothing to ask
    useStore = false;
    if (env.registry->ReadOnly())
        return true; // reading only: the defaults serve, the store stays
    if (version == StoredVersion::Other && !(askReset && askReset()))
        return false;
    RegistryStore::Transaction transaction(*env.registry);
    if (const auto vendor = env.registry->OpenKey(RegistryStore::kRoot, kVendorKeyPath)) {
        env.registry->DeleteKeyTree(*vendor, kApplicationKeyName);
    }
    transaction.Commit();
    return true;
}

} // namespace

std::string DescribeStoreProblem(const fs::path& path, const RegistryStore::OpenResult& opened) {
    if (!opened.movedTo.empty()) {
        return "the settings store " + path.string() + " was damaged; it was moved to " + opened.movedTo.string() +
               " and the default settings are used";
    }
    if (opened.store || opened.missing)
        return {};
    if (opened.damaged)
        return "the settings store " + path.string() + " is damaged; the default settings are used";
    return "cannot open the settings store " + path.string() + "; the default settings are used";
}

PersistentState DefaultState() {
    PersistentState state;
    state.profiles = core::BuiltinProfileSet();
    state.profiles.current = 0;
    state.storageAtLoad = state.storage;
    state.changes = SettingsChanges::AtLoad();
    return state;
}

StoredVersion ReadStoredVersion(const RegistryStore* registry) {
    if (registry == nullptr)
        return StoredVersion::Invalid;
    const auto key = registry->OpenKey(RegistryStore::kRoot, kApplicationKeyPath);
    if (!key)
        return StoredVersion::Invalid;
    const auto value = registry->GetValue(*key, "Version");
    if (!value || (value->type != platform::ValueType::String && value->type != platform::ValueType::ExpandString)) {
        return StoredVersion::Invalid;
    }
    // Four characters and the terminating NUL.
    if (value->data.size() != kStoreVersion.size() + 1)
        return StoredVersion::Invalid;
    return value->data == std::string(kStoreVersion) + '\0' ? StoredVersion::Current : StoredVersion::Other;
}

bool CheckVersion(StorageEnvironment& env, const ResetQuestion& askReset) {
    bool useStore = false;
    return CheckVersion(env, askReset, useStore);
}

bool Load(StorageEnvironment& env, PersistentState& state, const ResetQuestion& askReset) {
    bool useStore = false;
    if (!CheckVersion(env, askReset, useStore))
        return false;

    PersistentState loaded = DefaultState();
    loaded.interfaceLanguage = 0; // none stored yet
    std::optional<RegistryStore::Snapshot> snapshot;
    std::optional<Key> appKey;
    if (useStore) {
        snapshot.emplace(*env.registry);
        appKey = env.registry->OpenKey(RegistryStore::kRoot, kApplicationKeyPath);
    }
    const RegistryStore* registry = appKey ? env.registry : nullptr;

    if (registry != nullptr)
        ReadStorageSettings(*registry, *appKey, loaded.storage);
    if (registry != nullptr) {
        if (const auto image = registry->GetBinary(*appKey, "Options")) {
            if (auto settings = SettingsFromBytes(*image))
                loaded.settings = *settings;
        }
    }
    LoadProfiles(env, appKey, loaded);
    LoadTexts(env, appKey, loaded);
    if (registry != nullptr) {
        if (const auto id = registry->GetBinary(*appKey, "LangID"); id && id->size() == 2) {
            loaded.interfaceLanguage = static_cast<LanguageId>(static_cast<unsigned char>((*id)[0]) |
                                                               (static_cast<unsigned char>((*id)[1]) << 8));
        }
    }
    // Never outside the ten slots or the offered languages.
    if (loaded.settings.currentProfile >= core::kProfileSlotCount)
        loaded.settings.currentProfile = 0;
    // Until a language is stored (a first start), the locale's decides: a Russian desktop
    // starts in Russian. Once stored, the stored one holds.
    if (!IsKnownLanguage(loaded.interfaceLanguage))
        loaded.interfaceLanguage = LocaleLanguage();
    loaded.profiles.current = loaded.settings.currentProfile;
    loaded.currentProfileAtLoad = loaded.profiles.current;
    loaded.changes = SettingsChanges::AtLoad();
    loaded.storageAtLoad = loaded.storage;
    state = std::move(loaded); // a move, unlike a copy, takes `current` along
    return true;
}

Settings SettingsToStore(const PersistentState& state) {
    Settings record = state.settings;
    record.currentProfile = static_cast<std::uint32_t>(state.profiles.current);
    return record;
}

bool Save(StorageEnvironment& env, const PersistentState& state) {
    std::optional<RegistryStore::Transaction> transaction;
    std::optional<Key> appKey;
    if (env.registry != nullptr && !env.registry->ReadOnly()) {
        transaction.emplace(*env.registry);
        if (transaction->Active())
            appKey = env.registry->CreateKey(RegistryStore::kRoot, kApplicationKeyPath);
    }
    RegistryStore* registry = appKey ? env.registry : nullptr;
    bool registryWritten = registry != nullptr;

    // Files of the state at load are removed once the new state is in place, unless this
    // save wrote them again: a crash never leaves the stored state without its files. Only
    // files that the state at load kept, and so this program wrote, are ever removed; a
    // file of the same name that the store never used is someone else's.
    std::vector<fs::path> stale;
    if (registry != nullptr) {
        registryWritten &= registry->SetString(*appKey, "Version", kStoreVersion);

        registry->DeleteKeyTree(*appKey, kStorageKey);
        if (state.storageAtLoad.TextsInFiles() && !env.directory.empty()) {
            for (const auto& name : state.storageAtLoad.textNames) {
                if (!name.empty())
                    stale.push_back(env.directory / name);
            }
        }
        for (const auto& name : state.storageAtLoad.profileNames) {
            if (state.storageAtLoad.ProfilesInFiles() && !env.directory.empty() && IsValidProfileFileName(name))
                stale.push_back(ProfileFilePath(env.directory, name));
            if (IsValidProfileKeyName(name))
                registry->DeleteKeyTree(*appKey, name);
        }
        registryWritten &= WriteStorageSettings(*registry, *appKey, state.storage);

        Settings record = SettingsToStore(state);
        if (state.profiles.current == state.currentProfileAtLoad) {
            if (const auto image = registry->GetBinary(*appKey, "Options")) {
                if (const auto stored = SettingsFromBytes(*image); stored && stored->currentProfile < core::kProfileSlotCount)
                    record.currentProfile = stored->currentProfile;
            }
        }
        registryWritten &= registry->SetBinary(*appKey, "Options", SettingsBytes(record));
    }

    if ((state.storage.ProfilesInFiles() || state.storage.TextsInFiles()) && !env.directory.empty())
        platform::EnsurePrivateFolder(env.directory);

    if (env.autostart) {
        if (state.settings.loadOnStartUp == kStartUpNo) {
            platform::RemoveAutostartEntry(env.autostart->entryPath);
        } else {
            platform::WriteAutostartEntry(env.autostart->entryPath, env.autostart->programPath,
                                          state.settings.loadOnStartUp == kStartUpHidden);
        }
    }

    SavedFiles files = SaveProfiles(env, appKey, state);
    files.Add(SaveTexts(env, appKey, state));

    if (registry != nullptr) {
        const LanguageId id = state.interfaceLanguage;
        const std::string bytes{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8)};
        registryWritten &= registry->SetBinary(*appKey, "LangID", bytes);
        // A failed write never commits half a state: the store keeps the old one whole.
        registryWritten = registryWritten && transaction->Commit();
    }
    if (!registryWritten)
        return false;
    std::set<fs::path> keep;
    for (const auto& path : files.written)
        keep.insert(path.lexically_normal());
    for (const auto& path : stale) {
        if (!keep.contains(path.lexically_normal()))
            RemoveFile(path);
    }
    return files.complete;
}

} // namespace zelvano::storage
