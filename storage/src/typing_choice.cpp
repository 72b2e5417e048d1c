// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/storage/typing_choice.h"

#include "zelvano/storage/settings.h"
#include "zelvano/storage/settings_store.h"

namespace zelvano::storage {

using platform::RegistryStore;

namespace {
constexpr std::string_view kSourceValue = "TypingSource";
constexpr std::string_view kDirectionValue = "TypingDirection";
constexpr std::string_view kStandardValue = "TypingStandard";
} // namespace

TypingChoice ReadTypingChoice(const RegistryStore& registry) {
    TypingChoice choice;
    const auto appKey = registry.OpenKey(RegistryStore::kRoot, kApplicationKeyPath);
    if (!appKey)
        return choice;
    if (const auto source = registry.GetDword(*appKey, kSourceValue); source && *source <= 2)
        choice.source = static_cast<TypingChoice::Source>(*source);
    if (const auto direction = registry.GetDword(*appKey, kDirectionValue); direction && *direction <= 1)
        choice.direction = static_cast<core::Direction>(*direction);
    if (auto standard = registry.GetString(*appKey, kStandardValue))
        choice.standard = std::move(*standard);
    if (choice.source == TypingChoice::Source::Standard && choice.standard.empty())
        choice.source = TypingChoice::Source::Profile;
    return choice;
}

bool SaveTypingChoice(RegistryStore& registry, const TypingChoice& choice, std::optional<std::size_t> currentProfile) {
    if (registry.ReadOnly())
        return false;
    RegistryStore::Transaction transaction(registry);
    if (!transaction.Active())
        return false;
    const auto appKey = registry.CreateKey(RegistryStore::kRoot, kApplicationKeyPath);
    if (!appKey)
        return false;
    if (!registry.GetValue(*appKey, "Version") && !registry.SetString(*appKey, "Version", kStoreVersion))
        return false;
    if (currentProfile) {
        if (*currentProfile >= core::kProfileSlotCount)
            return false;
        Settings settings;
        if (const auto image = registry.GetBinary(*appKey, "Options")) {
            if (const auto stored = SettingsFromBytes(*image))
                settings = *stored;
        }
        settings.currentProfile = static_cast<std::uint32_t>(*currentProfile);
        if (!registry.SetBinary(*appKey, "Options", SettingsBytes(settings)))
            return false;
    }
    const bool written = registry.SetDword(*appKey, kSourceValue, static_cast<std::uint32_t>(choice.source)) &&
                         registry.SetDword(*appKey, kDirectionValue, static_cast<std::uint32_t>(choice.direction)) &&
                         registry.SetString(*appKey, kStandardValue, choice.standard);
    return written && transaction.Commit();
}

} // namespace zelvano::storage
