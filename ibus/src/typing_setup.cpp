// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing_setup.h"

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/resources/string_ids.h"
#include "zelvano/resources/string_tables.h"
#include "zelvano/storage/profile_format.h"
#include "zelvano/storage/profile_storage.h"
#include "zelvano/storage/settings_store.h"

#include <cstdlib>
#include <system_error>

namespace zelvano::ibus {

namespace fs = std::filesystem;
using platform::RegistryStore;

TypingSetup BuiltinTypingSetup(const fs::path& standardsFolder) {
    TypingSetup setup;
    setup.profiles = core::BuiltinProfileSet();
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot)
        setup.names[slot] = std::string(core::BuiltinProfileName(slot));
    setup.standardsFolder = standardsFolder;
    setup.language = storage::LocaleLanguage();
    if (!standardsFolder.empty())
        setup.standards = storage::ReadStandardsIndex(standardsFolder);
    return setup;
}

std::optional<TypingSetup> LoadTypingSetup(const fs::path& storePath, const fs::path& dataFolder,
                                           const fs::path& standardsFolder) {
    TypingSetup setup = BuiltinTypingSetup(standardsFolder);

    const auto opened = RegistryStore::Open(storePath, RegistryStore::Mode::ReadOnly);
    if (!opened.store && !opened.missing && !opened.damaged)
        return std::nullopt;
    if (!opened.store || storage::ReadStoredVersion(opened.store.get()) != storage::StoredVersion::Current)
        return setup;
    storage::StorageEnvironment env;
    env.registry = opened.store.get();
    env.directory = dataFolder;
    storage::PersistentState state = storage::DefaultState();
    storage::Load(env, state, nullptr); // read-only: never resets, never asks
    setup.profiles = state.profiles;
    setup.profiles.current = state.profiles.current;
    setup.names = state.storage.profileNames;
    setup.switches = state.settings.Switches();
    setup.choice = storage::ReadTypingChoice(*opened.store);
    setup.language = state.interfaceLanguage;
    return setup;
}

MenuTexts MenuTextsFor(storage::LanguageId language) {
    using resources::StringSet;
    const auto text = [language](StringSet set, std::uint16_t id, const char* english) {
        return resources::LoadString(language, set, id).value_or(english);
    };
    namespace tf = ids::translate_files;
    return MenuTexts{
        text(StringSet::Control, tf::kProfileGroup, "Profile"),
        text(StringSet::Control, tf::kDirectionGroup, "Direction"),
        text(StringSet::Message, ids::kInputMethodOff, "Off"),
        text(StringSet::Message, ids::kInputMethodTransliterationOff, "Transliteration off"),
        text(StringSet::Message, ids::kInputMethodCyrillic, "Cyrillic"),
        text(StringSet::Message, ids::kInputMethodLatin, "Latin"),
        text(StringSet::Message, ids::kInputMethodTop, "Top"),
        text(StringSet::Message, ids::kInputMethodBottom, "Bottom"),
    };
}

std::optional<ActiveProfile> ChooseActiveProfile(const TypingSetup& setup) {
    using Source = storage::TypingChoice::Source;
    switch (setup.choice.source) {
    case Source::Off:
        return std::nullopt;
    case Source::Profile:
        return ActiveProfile{setup.profiles.Current(), setup.choice.direction};
    case Source::Standard: {
        if (setup.standardsFolder.empty() || !storage::FindStandard(setup.standards, setup.choice.standard))
            return std::nullopt;
        core::Profile profile;
        const storage::ProfileParts unread = storage::ReadProfileFileAt(
            storage::StandardProfilePath(setup.standardsFolder, setup.choice.standard), profile);
        if ((unread & storage::ProfilePart::Translation) != 0)
            return std::nullopt;
        return ActiveProfile{std::move(profile), setup.choice.direction};
    }
    }
    return std::nullopt;
}

std::optional<storage::TypingChoice> ChoiceForMenuItem(const TypingSetup& setup, std::string_view item,
                                                       std::optional<std::size_t>& slot) {
    using Source = storage::TypingChoice::Source;
    slot.reset();
    storage::TypingChoice choice = setup.choice;
    if (item == "off") {
        choice.source = Source::Off;
        return choice;
    }
    if (item == "direction.0" || item == "direction.1") {
        choice.direction = item.back() == '0' ? core::Direction::TopToBottom : core::Direction::BottomToTop;
        return choice;
    }
    if (item.starts_with("profile.")) {
        const std::string_view number = item.substr(8);
        if (number.size() != 1 || number[0] < '0' || number[0] > '9')
            return std::nullopt;
        slot = static_cast<std::size_t>(number[0] - '0');
        choice.source = Source::Profile;
        choice.standard.clear();
        choice.direction = core::Direction::TopToBottom;
        return choice;
    }
    if (item.starts_with("standard.")) {
        const std::string_view id = item.substr(9);
        if (!storage::FindStandard(setup.standards, id))
            return std::nullopt;
        choice.source = Source::Standard;
        choice.standard = std::string(id);
        choice.direction = DefaultDirection(setup, choice);
        return choice;
    }
    return std::nullopt;
}

core::Direction DefaultDirection(const TypingSetup& setup, const storage::TypingChoice& choice) {
    if (choice.source != storage::TypingChoice::Source::Standard)
        return core::Direction::TopToBottom;
    const auto entry = storage::FindStandard(setup.standards, choice.standard);
    return entry && entry->reversible ? core::Direction::BottomToTop : core::Direction::TopToBottom;
}

std::string DirectionLabel(const TypingSetup& setup, const storage::TypingChoice& choice, core::Direction direction) {
    const MenuTexts texts = MenuTextsFor(setup.language);
    std::string top = texts.top;
    std::string bottom = texts.bottom;
    if (choice.source == storage::TypingChoice::Source::Standard) {
        top = texts.cyrillic;
        bottom = texts.latin;
        if (const auto entry = storage::FindStandard(setup.standards, choice.standard))
            bottom = entry->name;
    } else {
        const core::Profile& profile = setup.profiles.Current();
        if (!profile.LangTop.empty())
            top = profile.LangTop;
        if (!profile.LangBottom.empty())
            bottom = profile.LangBottom;
    }
    return direction == core::Direction::TopToBottom ? top + " -> " + bottom : bottom + " -> " + top;
}

fs::path EngineStandardsFolder(const fs::path& program) {
    const char* named = std::getenv("ZELVANO_STANDARDS");
    if (named == nullptr || *named == '\0') {
        std::error_code ec;
        const fs::path installed = program.parent_path().parent_path().parent_path() / "share/zelvano/standards";
        if (!program.empty() && fs::is_regular_file(installed / "index.txt", ec))
            return installed;
    }
    return storage::StandardsFolder();
}

} // namespace zelvano::ibus
