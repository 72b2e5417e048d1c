// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/storage/settings.h"

#include "zelvano/core/builtin_profiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace zelvano::storage {

static_assert(std::is_trivially_copyable_v<Settings>);
static_assert(std::is_standard_layout_v<Settings>);

std::string LogFontA::FaceNameText() const {
    const auto end = std::find(faceName.begin(), faceName.end(), '\0');
    return std::string(faceName.begin(), end);
}

void LogFontA::SetFaceName(std::string_view name) {
    std::size_t length = std::min(name.size(), faceName.size() - 1);
    // Never cut inside a UTF-8 sequence.
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    faceName.fill('\0');
    std::copy_n(name.begin(), length, faceName.begin());
}

namespace {
LogFontA Verdana(std::int32_t height) {
    LogFontA font;
    font.height = height;
    font.weight = 400;
    font.SetFaceName("Verdana");
    return font;
}
} // namespace

LogFontA DefaultPaneFont() {
    return Verdana(-14);
}
LogFontA DefaultDetailsFont() {
    return Verdana(-10);
}

core::ConversionSwitches Settings::Switches() const {
    core::ConversionSwitches s;
    s.useTransliteration = useTransliteration != 0;
    s.useIgnore = useIgnore != 0;
    s.useIgnoreText = useIgnoreText != 0;
    s.copyIgnore = copyIgnore != 0;
    return s;
}

std::string SettingsBytes(const Settings& settings) {
    std::string bytes(kSettingsSize, '\0');
    std::memcpy(bytes.data(), &settings, kSettingsSize);
    return bytes;
}

std::optional<Settings> SettingsFromBytes(std::string_view bytes) {
    if (bytes.size() != kSettingsSize)
        return std::nullopt;
    Settings settings;
    std::memcpy(&settings, bytes.data(), kSettingsSize);
    return settings;
}

std::array<std::string, core::kProfileSlotCount> StorageSettings::DefaultProfileNames() {
    std::array<std::string, core::kProfileSlotCount> names;
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot)
        names[slot] = std::string(core::BuiltinProfileName(slot));
    return names;
}

bool IsKnownLanguage(LanguageId language) {
    return language == kLanguageEnglish || language == kLanguageRussian || language == kLanguageBelarusian ||
           language == kLanguageTranslit;
}

LanguageId LocaleLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            continue;
        const std::string_view locale(value);
        const bool russian = locale.starts_with("ru") && (locale.size() == 2 || locale[2] == '_' ||
                                                          locale[2] == '.' || locale[2] == '@');
        return russian ? kLanguageRussian : kLanguageEnglish;
    }
    return kLanguageEnglish;
}

} // namespace zelvano::storage
