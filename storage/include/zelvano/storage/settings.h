// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings records: the 308-byte options record stored byte for byte as "Options",
// its Windows byte layouts (LOGFONTA, WINDOWPLACEMENT, hot-key bindings), the storage
// choices of the "Storage" key, the interface language and the change flags.

#include "zelvano/core/engine.h"
#include "zelvano/core/hot_key_binding.h"
#include "zelvano/core/profile.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano::storage {

static_assert(std::endian::native == std::endian::little, "the stored records are little-endian images");

// The byte layout of Windows' WINDOWPLACEMENT (44 bytes).
struct WindowPlacement {
    std::uint32_t length = 0; // 44 when filled by the shell, 0 in the defaults
    std::uint32_t flags = 0;
    std::uint32_t showCmd = 1; // 1 = show normally
    std::int32_t minX = 0, minY = 0;
    std::int32_t maxX = 0, maxY = 0;
    std::int32_t normalLeft = 0, normalTop = 0, normalRight = 0, normalBottom = 0;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The byte layout of Windows' LOGFONTA (60 bytes). The face name is UTF-8, NUL-terminated.
struct LogFontA {
    std::int32_t height = 0; // negative: character height in logical units (96 per inch)
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0; // 400 normal, 700 bold
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::array<char, 32> faceName{};

    // The face name up to its NUL (all 32 bytes when there is none).
    std::string FaceNameText() const;
    // Sets the face name, cut to 31 bytes (never inside a UTF-8 sequence), NUL-filled.
    void SetFaceName(std::string_view name);

    friend bool operator==(const LogFontA&, const LogFontA&) = default;
};

// The binding type and its modifier bits are the core's, shared with the hot-key service.
using ::zelvano::core::HotKeyBinding;
using ::zelvano::core::kHotKeyAlt;
using ::zelvano::core::kHotKeyControl;
using ::zelvano::core::kHotKeyShift;

inline constexpr std::size_t kHotKeyCount = 5;
// Hot-key actions by index; each is registered with identifier 1000 + index.
enum HotKeyAction : std::size_t {
    kHotKeyTopToBottom = 0,
    kHotKeyBottomToTop = 1,
    kHotKeyAutoTransliteration = 2,
    kHotKeyShowHide = 3,
    kHotKeyCopyIgnore = 4,
};
inline constexpr int kHotKeyIdBase = 1000;

// Values of Settings::placementMode.
inline constexpr std::uint32_t kPlacementNormal = 0;
inline constexpr std::uint32_t kPlacementOnTop = 1;
inline constexpr std::uint32_t kPlacementOnBottom = 2;

// Values of Settings::loadOnStartUp.
inline constexpr std::uint32_t kStartUpNo = 0;
inline constexpr std::uint32_t kStartUpShown = 1;
inline constexpr std::uint32_t kStartUpHidden = 2;

LogFontA DefaultPaneFont();    // height -14, weight 400, "Verdana"
LogFontA DefaultDetailsFont(); // height -10, weight 400, "Verdana"

// The options record. Its in-memory image is stored byte for byte (308 bytes, no padding);
// a default-constructed record holds the defaults.
struct Settings {
    // Slot 0..9 as stored (a stored value outside is read as 0); in the running program the
    // current profile is PersistentState::profiles.current (see SettingsToStore).
    std::uint32_t currentProfile = 0;
    WindowPlacement windowPlacement;
    std::uint32_t useTransliteration = 1;
    std::uint32_t useIgnore = 1;
    std::uint32_t useIgnoreText = 1;
    std::uint32_t copyIgnore = 0;
    std::uint32_t autoDirection = 0; // 0 top to bottom, 1 bottom to top
    std::uint32_t wrapWords = 1;
    std::uint32_t scrollText = 1;
    std::uint32_t captionProfile = 1;
    std::uint32_t captionSymbolCount = 0;
    std::uint32_t statusSymbolCount = 1;
    std::uint32_t showTrayIcon = 0;
    std::uint32_t showTaskBarButton = 1;
    std::uint32_t placementMode = kPlacementNormal;
    LogFontA topFont = DefaultPaneFont();
    LogFontA bottomFont = DefaultPaneFont();
    LogFontA detailsFont = DefaultDetailsFont();
    std::array<core::HotKeyBinding, kHotKeyCount> hotKeys = {{
        {'X', core::kHotKeyControl | core::kHotKeyShift},
        {'C', core::kHotKeyControl | core::kHotKeyShift},
        {'Z', core::kHotKeyControl | core::kHotKeyShift},
        {'S', core::kHotKeyControl | core::kHotKeyShift},
        {'D', core::kHotKeyControl | core::kHotKeyShift},
    }};
    std::uint32_t loadOnStartUp = kStartUpNo;
    std::uint32_t saveTextOnExit = 1;

    // The conversion switches the record holds.
    core::ConversionSwitches Switches() const;
    friend bool operator==(const Settings&, const Settings&) = default;
};

inline constexpr std::size_t kSettingsSize = 308;

static_assert(sizeof(WindowPlacement) == 44);
static_assert(sizeof(LogFontA) == 60);
static_assert(offsetof(LogFontA, italic) == 20);
static_assert(offsetof(LogFontA, faceName) == 28);
static_assert(sizeof(core::HotKeyBinding) == 4);
static_assert(offsetof(core::HotKeyBinding, modifiers) == 2);
static_assert(sizeof(Settings) == kSettingsSize);
static_assert(offsetof(Settings, currentProfile) == 0);
static_assert(offsetof(Settings, windowPlacement) == 4);
static_assert(offsetof(Settings, useTransliteration) == 48);
static_assert(offsetof(Settings, useIgnore) == 52);
static_assert(offsetof(Settings, useIgnoreText) == 56);
static_assert(offsetof(Settings, copyIgnore) == 60);
static_assert(offsetof(Settings, autoDirection) == 64);
static_assert(offsetof(Settings, wrapWords) == 68);
static_assert(offsetof(Settings, scrollText) == 72);
static_assert(offsetof(Settings, captionProfile) == 76);
static_assert(offsetof(Settings, captionSymbolCount) == 80);
static_assert(offsetof(Settings, statusSymbolCount) == 84);
static_assert(offsetof(Settings, showTrayIcon) == 88);
static_assert(offsetof(Settings, showTaskBarButton) == 92);
static_assert(offsetof(Settings, placementMode) == 96);
static_assert(offsetof(Settings, topFont) == 100);
static_assert(offsetof(Settings, bottomFont) == 160);
static_assert(offsetof(Settings, detailsFont) == 220);
static_assert(offsetof(Settings, hotKeys) == 280);
static_assert(offsetof(Settings, loadOnStartUp) == 300);
static_assert(offsetof(Settings, saveTextOnExit) == 304);

// The stored image of a record, and the record of an image (nothing unless exactly 308 bytes).
std::string SettingsBytes(const Settings& settings);
std::optional<Settings> SettingsFromBytes(std::string_view bytes);

// Values of StorageSettings::textStorage and ::profilesStorage.
inline constexpr std::uint32_t kStoreInRegistry = 0;
inline constexpr std::uint32_t kStoreInFiles = 1;

inline constexpr std::size_t kPaneCount = 2; // index 0 top pane, 1 bottom pane

// The storage choices, kept in the "Storage" subkey. Names are UTF-8.
struct StorageSettings {
    std::uint32_t textStorage = kStoreInRegistry;
    std::uint32_t profilesStorage = kStoreInRegistry;
    // File names (file storage) or value names (registry storage) of the two pane texts.
    std::array<std::string, kPaneCount> textNames = {"TopText.txt", "BottomText.txt"};
    // The name of each profile slot: shown in lists, the name of its subkey, and with
    // ".ini" appended its file name.
    std::array<std::string, core::kProfileSlotCount> profileNames = DefaultProfileNames();

    bool TextsInFiles() const { return textStorage == kStoreInFiles; }
    bool ProfilesInFiles() const { return profilesStorage == kStoreInFiles; }

    static std::array<std::string, core::kProfileSlotCount> DefaultProfileNames();
    friend bool operator==(const StorageSettings&, const StorageSettings&) = default;
};

// The interface language: a 16-bit Windows language identifier, stored as "LangID".
using LanguageId = std::uint16_t;
inline constexpr LanguageId kLanguageEnglish = 0x0409;
inline constexpr LanguageId kLanguageRussian = 0x0419;
inline constexpr LanguageId kLanguageBelarusian = 0x0423; // offered but disabled
inline constexpr LanguageId kLanguageTranslit = 0x1419;   // Russian written in Latin letters
inline constexpr LanguageId kDefaultLanguage = kLanguageEnglish;

// True for the four identifiers the program offers.
bool IsKnownLanguage(LanguageId language);

// The interface language while none is stored: Russian when the locale is Russian (the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty begins with "ru"),
// English for any other.
LanguageId LocaleLanguage();

// What the settings dialog changed since the main window last applied the settings.
struct SettingsChanges {
    bool controlsChanged = false; // word wrap or scrolling: the panes must be rebuilt
    bool hotKeysChanged = false;
    bool fontsChanged = false;
    bool languageChanged = false;
    std::array<bool, core::kProfileSlotCount> profileChanged{};

    // The values after loading: hot keys and fonts are applied once.
    static SettingsChanges AtLoad() {
        SettingsChanges c;
        c.hotKeysChanged = true;
        c.fontsChanged = true;
        return c;
    }
    void Clear() { *this = SettingsChanges{}; }
    friend bool operator==(const SettingsChanges&, const SettingsChanges&) = default;
};

} // namespace zelvano::storage
