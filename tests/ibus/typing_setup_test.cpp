// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's setup: read from the settings store, the choice stored back, the menu.

#include "typing_setup.h"

#include "temp_dir.h"
#include "test_text.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/storage/settings_store.h"
#include "zelvano/storage/standards.h"
#include "zelvano/storage/typing_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zelvano::ibus {
namespace {

using platform::RegistryStore;
using Source = storage::TypingChoice::Source;

class TypingSetupTest : public ::testing::Test {
protected:
    // The standards are found where the build stages them, as an installed system finds
    // them through XDG_DATA_DIRS (the test is not beside share/).
    static void SetUpTestSuite() {
        ::setenv("XDG_DATA_DIRS", ZELVANO_TEST_DATA_DIRS, 1);
        ::unsetenv("ZELVANO_STANDARDS");
    }

    std::filesystem::path Store() const { return dir / "registry.db"; }
    std::filesystem::path Data() const { return dir / "data"; }

    // Saves a whole state as the desktop program does at its end.
    void SaveState(const storage::PersistentState& state) {
        auto opened = RegistryStore::Open(Store(), RegistryStore::Mode::ReadWrite);
        ASSERT_TRUE(opened.store);
        storage::StorageEnvironment env;
        env.registry = opened.store.get();
        env.directory = Data();
        ASSERT_TRUE(storage::Save(env, state));
    }

    bool SaveChoice(const storage::TypingChoice& choice, std::optional<std::size_t> slot) {
        auto opened = RegistryStore::Open(Store(), RegistryStore::Mode::ReadWrite);
        return opened.store && storage::SaveTypingChoice(*opened.store, choice, slot);
    }

    TypingSetup Load() {
        auto setup = LoadTypingSetup(Store(), Data(), storage::StandardsFolder());
        EXPECT_TRUE(setup.has_value());
        return setup ? std::move(*setup) : TypingSetup{}; // a copy of a ProfileSet keeps its own slot
    }

    testing::TempDir dir;
};

TEST_F(TypingSetupTest, WithoutAStoreTheBuiltInProfilesServe) {
    const TypingSetup setup = Load();
    EXPECT_EQ(setup.profiles.current, 0u);
    EXPECT_EQ(setup.profiles.profiles[0], core::BuiltinProfileSet().profiles[0]);
    EXPECT_EQ(setup.names[0], core::BuiltinProfileName(0));
    EXPECT_EQ(setup.choice, storage::TypingChoice{});
    EXPECT_FALSE(setup.standards.empty());
    EXPECT_FALSE(std::filesystem::exists(Store())); // reading never creates one

    testing::TempDir other;
    other.Write("registry.db", std::string(4096, 'x')); // not a database
    const auto damaged = LoadTypingSetup(other / "registry.db", Data(), {});
    ASSERT_TRUE(damaged.has_value());
    EXPECT_EQ(damaged->profiles.profiles[0], core::BuiltinProfileSet().profiles[0]);
}

TEST_F(TypingSetupTest, ProfilesNamesAndSwitchesComeFromTheStore) {
    storage::PersistentState state = storage::DefaultState();
    state.profiles.profiles[4].translation = {{u"q", u"я"}};
    state.storage.profileNames[4] = "Mine";
    state.profiles.current = 4;
    state.settings.useIgnore = 0;
    SaveState(state);

    const TypingSetup setup = Load();
    EXPECT_EQ(setup.profiles.current, 4u);
    EXPECT_EQ(setup.names[4], "Mine");
    EXPECT_FALSE(setup.switches.useIgnore);
    const auto active = ChooseActiveProfile(setup);
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->profile.translation, state.profiles.profiles[4].translation);
    EXPECT_EQ(active->direction, core::Direction::TopToBottom);
}

// The choice moves the desktop program's current profile and keeps the rest of its record.
TEST_F(TypingSetupTest, ChoiceIsStoredBesideTheSettings) {
    storage::PersistentState state = storage::DefaultState();
    state.settings.scrollText = 0;
    state.settings.copyIgnore = 1;
    SaveState(state);

    storage::TypingChoice choice;
    choice.direction = core::Direction::BottomToTop;
    ASSERT_TRUE(SaveChoice(choice, 2));
    TypingSetup setup = Load();
    EXPECT_EQ(setup.profiles.current, 2u);
    EXPECT_EQ(setup.choice, choice);
    EXPECT_TRUE(setup.switches.copyIgnore);

    auto opened = RegistryStore::Open(Store(), RegistryStore::Mode::ReadOnly);
    ASSERT_TRUE(opened.store);
    storage::StorageEnvironment env;
    env.registry = opened.store.get();
    env.directory = Data();
    storage::PersistentState loaded = storage::DefaultState();
    ASSERT_TRUE(storage::Load(env, loaded, nullptr));
    storage::Settings expected = state.settings;
    expected.currentProfile = 2;
    EXPECT_EQ(loaded.settings, expected);

    // The desktop program's next save keeps the engine's own values.
    SaveState(loaded);
    EXPECT_EQ(Load().choice, choice);
}

TEST_F(TypingSetupTest, ChoiceInANewStoreMakesAStoreOfThisVersion) {
    storage::TypingChoice choice;
    choice.source = Source::Standard;
    choice.standard = "iso9";
    ASSERT_TRUE(SaveChoice(choice, std::nullopt));
    auto opened = RegistryStore::Open(Store(), RegistryStore::Mode::ReadOnly);
    ASSERT_TRUE(opened.store);
    EXPECT_EQ(storage::ReadStoredVersion(opened.store.get()), storage::StoredVersion::Current);
    const TypingSetup setup = Load();
    EXPECT_EQ(setup.choice, choice);
    EXPECT_EQ(setup.profiles.profiles[0], core::BuiltinProfileSet().profiles[0]);
}

TEST_F(TypingSetupTest, MenuItemsChooseWhatToTypeThrough) {
    const TypingSetup setup = Load();
    struct Case {
        std::string item;
        std::optional<Source> source; // nothing: the item is refused
        std::optional<std::size_t> slot;
        core::Direction direction = core::Direction::TopToBottom;
        std::string standard;
    };
    const std::vector<Case> cases = {
        {"profile.3", Source::Profile, 3, core::Direction::TopToBottom, ""},
        {"profile.9", Source::Profile, 9, core::Direction::TopToBottom, ""},
        {"standard.iso9", Source::Standard, std::nullopt, core::Direction::BottomToTop, "iso9"},         // reversible
        {"standard.gost779b", Source::Standard, std::nullopt, core::Direction::TopToBottom, "gost779b"}, // one way
        {"off", Source::Off, std::nullopt, core::Direction::TopToBottom, ""},
        {"direction.1", Source::Profile, std::nullopt, core::Direction::BottomToTop, ""},
        {"profile.10", std::nullopt, std::nullopt, core::Direction::TopToBottom, ""},
        {"profile.", std::nullopt, std::nullopt, core::Direction::TopToBottom, ""},
        {"standard.none", std::nullopt, std::nullopt, core::Direction::TopToBottom, ""},
        {"standard.../iso9", std::nullopt, std::nullopt, core::Direction::TopToBottom, ""},
        {"source", std::nullopt, std::nullopt, core::Direction::TopToBottom, ""},
    };
    for (const auto& c : cases) {
        std::optional<std::size_t> slot = 7;
        const auto choice = ChoiceForMenuItem(setup, c.item, slot);
        ASSERT_EQ(choice.has_value(), c.source.has_value()) << c.item;
        EXPECT_EQ(slot, c.slot) << c.item;
        if (!choice)
            continue;
        EXPECT_EQ(choice->source, *c.source) << c.item;
        EXPECT_EQ(choice->direction, c.direction) << c.item;
        EXPECT_EQ(choice->standard, c.standard) << c.item;
    }
}

TEST_F(TypingSetupTest, StandardIsReadFromItsFile) {
    TypingSetup setup = Load();
    std::optional<std::size_t> slot;
    const auto iso9 = ChoiceForMenuItem(setup, "standard.iso9", slot);
    ASSERT_TRUE(iso9.has_value());
    setup.choice = *iso9;
    const auto active = ChooseActiveProfile(setup);
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->direction, core::Direction::BottomToTop);
    EXPECT_EQ(testing::Utf8(core::Convert(u"ŝuka", active->direction, active->profile, setup.switches)), "щука");
    EXPECT_EQ(DirectionLabel(setup, setup.choice, core::Direction::BottomToTop).find("-> Cyrillic") !=
                  std::string::npos,
              true);

    setup.choice.standard = "missing";
    EXPECT_FALSE(ChooseActiveProfile(setup).has_value());
    setup.choice.source = Source::Off;
    EXPECT_FALSE(ChooseActiveProfile(setup).has_value());
}

// The indicator's menu speaks the desktop program's interface language.
TEST_F(TypingSetupTest, TheMenuSpeaksTheDesktopProgramsLanguage) {
    struct Case {
        storage::LanguageId language;
        const char* off;
        const char* profile;
        const char* standardBottomToTop;
        const char* unnamedTopToBottom;
    };
    const Case cases[] = {
        {storage::kLanguageEnglish, "Transliteration off", "Profile",
         "ISO 9:1995 (GOST 7.79-2000 System A) -> Cyrillic", "Top -> Bottom"},
        {storage::kLanguageRussian, "Транслитерация выключена", "Профиль",
         "ISO 9:1995 (GOST 7.79-2000 System A) -> Кириллица", "Верх -> Низ"},
    };
    for (const Case& c : cases) {
        storage::PersistentState state = storage::DefaultState();
        state.interfaceLanguage = c.language;
        state.profiles.current = 9; // User2: no language names
        state.profiles.profiles[9].LangTop.clear();
        state.profiles.profiles[9].LangBottom.clear();
        SaveState(state);
        TypingSetup setup = Load();
        EXPECT_EQ(setup.language, c.language);
        const MenuTexts texts = MenuTextsFor(setup.language);
        EXPECT_EQ(texts.transliterationOff, c.off);
        EXPECT_EQ(texts.profile, c.profile);
        EXPECT_EQ(DirectionLabel(setup, setup.choice, core::Direction::TopToBottom), c.unnamedTopToBottom);
        std::optional<std::size_t> slot;
        const auto iso9 = ChoiceForMenuItem(setup, "standard.iso9", slot);
        ASSERT_TRUE(iso9.has_value());
        EXPECT_EQ(DirectionLabel(setup, *iso9, core::Direction::BottomToTop), c.standardBottomToTop);
    }
}

} // namespace
} // namespace zelvano::ibus
