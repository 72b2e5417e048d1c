// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the engine types through, read from the settings store the desktop program uses:
// the ten profiles with their names, the conversion switches, the installed standards and
// the input method's choice among them.

#include "zelvano/core/engine.h"
#include "zelvano/core/profile.h"
#include "zelvano/storage/settings.h"
#include "zelvano/storage/standards.h"
#include "zelvano/storage/typing_choice.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvano::ibus {

struct TypingSetup {
    core::ProfileSet profiles; // `current` is the store's currentProfile
    std::array<std::string, core::kProfileSlotCount> names;
    core::ConversionSwitches switches;
    std::filesystem::path standardsFolder;
    std::vector<storage::StandardEntry> standards;
    storage::TypingChoice choice;
    // The desktop program's interface language: the menu speaks it too.
    storage::LanguageId language = storage::kLanguageEnglish;
};

// The indicator menu's own words in `language` (English where it has none).
struct MenuTexts {
    std::string profile;   // the menu of profiles and standards
    std::string direction; // the menu of directions
    std::string off;       // the profile menu's title while typing passes through
    std::string transliterationOff;
    std::string cyrillic; // a standard's two sides
    std::string latin;
    std::string top; // a profile's sides when it names no languages
    std::string bottom;
};
MenuTexts MenuTextsFor(storage::LanguageId language);

// The built-in profiles and default settings, with the standards of `standardsFolder`.
TypingSetup BuiltinTypingSetup(const std::filesystem::path& standardsFolder);

// The setup in the store at `storePath`, read without changing anything; the built-in
// profiles and default settings where there is no store of this version, or where the
// store is damaged. Nothing when the store is there but could not be opened (the caller
// keeps what it has).
std::optional<TypingSetup> LoadTypingSetup(const std::filesystem::path& storePath,
                                           const std::filesystem::path& dataFolder,
                                           const std::filesystem::path& standardsFolder);

// What to type through: the current profile or the chosen standard, and the direction.
// Nothing when typing is switched off or the standard cannot be read.
struct ActiveProfile {
    core::Profile profile;
    core::Direction direction = core::Direction::TopToBottom;
};
std::optional<ActiveProfile> ChooseActiveProfile(const TypingSetup& setup);

// The direction a new choice starts in: what typing on a Latin keyboard gives. The
// profiles keep the Latin side on top, the standards keep Cyrillic on top.
core::Direction DefaultDirection(const TypingSetup& setup, const storage::TypingChoice& choice);

// "Top -> Bottom" with the language names of what `choice` types through (in the setup's
// language where the profile names none).
std::string DirectionLabel(const TypingSetup& setup, const storage::TypingChoice& choice, core::Direction direction);

// The choice a menu item of the engine's indicator stands for: "profile.N" (slot N),
// "standard.ID", "off", "direction.0" and "direction.1". `slot` gets the profile slot
// that becomes current, if the item names one. Nothing for a name it does not know.
std::optional<storage::TypingChoice> ChoiceForMenuItem(const TypingSetup& setup, std::string_view item,
                                                       std::optional<std::size_t>& slot);

// The standards folder for an engine installed at `program` (PREFIX/libexec/zelvano/...):
// the one ZELVANO_STANDARDS names, else PREFIX/share/zelvano/standards, else what the
// storage finds (the source tree for a program run from its build folder).
std::filesystem::path EngineStandardsFolder(const std::filesystem::path& program);

} // namespace zelvano::ibus
