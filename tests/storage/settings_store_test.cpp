// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving the whole state, with the store and the files in a temporary folder.
#include "zelvano/storage/settings_store.h"

#include "temp_dir.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/storage/pane_texts.h"
#include "zelvano/storage/profile_format.h"
#include "zelvano/storage/profile_storage.h"
#include "zelvano/storage/typing_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace zelvano::storage {
namespace {

namespace fs = std::filesystem;
using platform::RegistryStore;
using platform::ValueType;
using testing::ReadBytes;
using testing::TempDir;

// A store and a working folder in a temporary folder.
struct Fixture {
    TempDir dir;
    fs::path storePath = dir / "config" / "registry.db";
    fs::path work = dir / "work";
    std::unique_ptr<RegistryStore> store;
    StorageEnvironment env;
    int questions = 0;

    Fixture() {
        fs::create_directories(work);
        Reopen();
    }
    void Reopen(RegistryStore::Mode mode = RegistryStore::Mode::ReadWrite) {
        store.reset();
        store = RegistryStore::Open(storePath, mode).store;
        env.registry = store.get();
        env.directory = work;
        env.autostart = AutostartTarget{dir / "autostart" / "zelvano.desktop", "/usr/bin/zelvano"};
    }
    PersistentState Load(bool answer = true, bool* result = nullptr) {
        PersistentState state = DefaultState();
        const bool ok = storage::Load(env, state, [&] {
            ++questions;
            return answer;
        });
        if (result != nullptr)
            *result = ok;
        return state;
    }
    RegistryStore::Key App() const { return *store->OpenKey(RegistryStore::kRoot, kApplicationKeyPath); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(SettingsStore, FirstRunUsesDefaultsAndTheSaveWritesTheWholeLayout) {
    Fixture f;
    const PersistentState state = f.Load();
    EXPECT_EQ(f.questions, 0);
    EXPECT_EQ(state.settings, Settings{});
    EXPECT_EQ(state.storage, StorageSettings{});
    EXPECT_EQ(state.profiles.profiles, core::BuiltinProfileSet().profiles);
    EXPECT_EQ(state.profiles.current, 0u);
    EXPECT_EQ(state.interfaceLanguage, kLanguageEnglish);
    EXPECT_EQ(state.changes, SettingsChanges::AtLoad());
    EXPECT_EQ(state.texts[0], u"");

    EXPECT_TRUE(Save(f.env, state));
    const auto app = f.App();
    EXPECT_EQ(f.store->ValueNames(app),
              (std::vector<std::string>{"BottomText.txt", "LangID", "Options", "TopText.txt", "Version"}));
    EXPECT_EQ(f.store->GetValue(app, "Version")->data, std::string("6.00\0", 5));
    EXPECT_EQ(f.store->GetValue(app, "Version")->type, ValueType::String);
    EXPECT_EQ(f.store->GetBinary(app, "Options"), SettingsBytes(Settings{}));
    EXPECT_EQ(f.store->GetBinary(app, "LangID"), std::string("\x09\x04", 2));
    EXPECT_EQ(f.store->GetBinary(app, "TopText.txt"), "");
    const auto names = StorageSettings::DefaultProfileNames();
    std::vector<std::string> subkeys(names.begin(), names.end());
    subkeys.push_back("Storage");
    std::sort(subkeys.begin(), subkeys.end(),
              [](const auto& a, const auto& b) { return platform::FoldName(a) < platform::FoldName(b); });
    EXPECT_EQ(f.store->SubkeyNames(app), subkeys);
    const auto storage = *f.store->OpenKey(app, "Storage");
    EXPECT_EQ(f.store->GetDword(storage, "TextStorage"), 0u);
    EXPECT_EQ(f.store->GetDword(storage, "ProfilesStorage"), 0u);
    EXPECT_EQ(f.store->GetString(storage, "LangTop"), "TopText.txt");
    EXPECT_EQ(f.store->GetString(storage, "LangBottom"), "BottomText.txt");
    EXPECT_EQ(f.store->GetString(storage, "Profile1"), "Standard");
    EXPECT_EQ(f.store->GetString(storage, "Profile10"), "User2");
    EXPECT_EQ(f.store->CountValues(*f.store->OpenKey(app, "Standard\\Translation")), 108u);
    EXPECT_FALSE(fs::exists(f.env.autostart->entryPath));

    // Loaded again, the same state comes back.
    PersistentState again = f.Load();
    EXPECT_EQ(again.settings, state.settings);
    EXPECT_EQ(again.profiles.profiles, state.profiles.profiles);
}

TEST(SettingsStore, AnotherVersionAsksFirst) {
    Fixture f;
    EXPECT_TRUE(Save(f.env, f.Load()));
    f.store->SetString(f.App(), "Version", "5.00");
    f.store->SetBinary(f.App(), "LangID", std::string("\x19\x04", 2));
    bool ok = true;
    PersistentState declined = f.Load(false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.questions, 1);
    EXPECT_EQ(f.store->GetString(f.App(), "Version"), "5.00"); // untouched
    EXPECT_TRUE(f.store->OpenKey(f.App(), "Standard"));

    PersistentState accepted = f.Load(true, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.questions, 2);
    EXPECT_FALSE(f.store->OpenKey(RegistryStore::kRoot, kApplicationKeyPath));
    EXPECT_TRUE(f.store->OpenKey(RegistryStore::kRoot, kVendorKeyPath));
    EXPECT_EQ(accepted.interfaceLanguage, kLanguageEnglish);
}

// The locale variables of one test; the rest of the tests run in the locale they were given.
class LocaleOverride {
public:
    explicit LocaleOverride(const char* lcAll, const char* lang = nullptr) {
        for (const char* name : kNames) {
            if (const char* old = std::getenv(name))
                saved_.emplace_back(name, old);
            ::unsetenv(name);
        }
        if (lcAll != nullptr)
            ::setenv("LC_ALL", lcAll, 1);
        if (lang != nullptr)
            ::setenv("LANG", lang, 1);
    }
    ~LocaleOverride() {
        for (const char* name : kNames)
            ::unsetenv(name);
        for (const auto& [name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    LocaleOverride(const LocaleOverride&) = delete;
    LocaleOverride& operator=(const LocaleOverride&) = delete;

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

// With no language stored, the first start follows the locale (a Russian one gives
// Russian, any other English); once stored, the stored language holds in any locale.
TEST(SettingsStore, FirstStartLanguageFollowsTheLocaleUntilOneIsStored) {
    const struct {
        const char* lcAll;
        const char* lang;
        LanguageId expected;
    } cases[] = {
        {"ru_RU.UTF-8", nullptr, kLanguageRussian},
        {"ru_UA", nullptr, kLanguageRussian},
        {"ru", nullptr, kLanguageRussian},
        {nullptr, "ru_RU.UTF-8", kLanguageRussian},
        {"", "ru_RU.UTF-8", kLanguageRussian}, // an empty variable counts as unset
        {"en_US.UTF-8", "ru_RU.UTF-8", kLanguageEnglish},
        {"uk_UA.UTF-8", nullptr, kLanguageEnglish},
        {"be_BY.UTF-8", nullptr, kLanguageEnglish},
        {"rue_SK", nullptr, kLanguageEnglish}, // Rusyn, not Russian
        {"C", nullptr, kLanguageEnglish},
        {nullptr, nullptr, kLanguageEnglish},
    };
    for (const auto& c : cases) {
        const LocaleOverride locale(c.lcAll, c.lang);
        Fixture f;
        EXPECT_EQ(f.Load().interfaceLanguage, c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
    }
    Fixture f;
    {
        const LocaleOverride russian("ru_RU.UTF-8");
        PersistentState state = f.Load();
        state.interfaceLanguage = kLanguageEnglish;
        ASSERT_TRUE(Save(f.env, state));
        EXPECT_EQ(f.Load().interfaceLanguage, kLanguageEnglish);
    }
    const LocaleOverride english("en_GB.UTF-8");
    PersistentState state = f.Load();
    state.interfaceLanguage = kLanguageTranslit;
    ASSERT_TRUE(Save(f.env, state));
    EXPECT_EQ(f.Load().interfaceLanguage, kLanguageTranslit);
}

TEST(SettingsStore, AMalformedVersionResetsWithoutAQuestion) {
    const std::vector<std::pair<ValueType, std::string>> versions = {
        {ValueType::String, std::string("6.0\0", 4)},
        {ValueType::String, std::string("10.00\0", 6)},
        {ValueType::Dword, std::string("\x06\0\0\0", 4)},
        {ValueType::Binary, std::string("6.00\0", 5)},
    };
    for (const auto& [type, data] : versions) {
        Fixture f;
        EXPECT_TRUE(Save(f.env, f.Load()));
        f.store->SetValue(f.App(), "Version", type, data);
        f.store->SetBinary(f.App(), "LangID", std::string("\x19\x04", 2));
        const PersistentState state = f.Load();
        EXPECT_EQ(f.questions, 0);
        EXPECT_FALSE(f.store->OpenKey(RegistryStore::kRoot, kApplicationKeyPath));
        EXPECT_EQ(state.interfaceLanguage, kLanguageEnglish);
    }
    Fixture expand;
    EXPECT_TRUE(Save(expand.env, expand.Load()));
    expand.store->SetValue(expand.App(), "Version", ValueType::ExpandString, std::string("6.00\0", 5));
    expand.store->SetBinary(expand.App(), "LangID", std::string("\x19\x04", 2));
    EXPECT_EQ(expand.Load().interfaceLanguage, kLanguageRussian);
}

TEST(SettingsStore, ReadOnlyUseNeverResets) {
    Fixture f;
    EXPECT_TRUE(Save(f.env, f.Load()));
    f.store->SetString(f.App(), "Version", "5.00");
    f.Reopen(RegistryStore::Mode::ReadOnly);
    bool ok = false;
    const PersistentState state = f.Load(false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.questions, 0);
    EXPECT_EQ(state.profiles.profiles, core::BuiltinProfileSet().profiles);
    EXPECT_EQ(f.store->GetString(f.App(), "Version"), "5.00");
}

TEST(SettingsStore, OptionsOfTheWrongSizeAreDefaultsWhileTheRestIsRead) {
    for (const std::size_t size : {307u, 309u}) {
        Fixture f;
        PersistentState state = f.Load();
        state.settings.wrapWords = 0;
        state.storage.profileNames[9] = "Mine";
        state.profiles.profiles[9].LangTop = "Top";
        state.interfaceLanguage = kLanguageTranslit;
        EXPECT_TRUE(Save(f.env, state));
        f.store->SetBinary(f.App(), "Options",
                           SettingsBytes(state.settings).substr(0, 307) + std::string(size - 307, '\1'));
        const PersistentState back = f.Load();
        EXPECT_EQ(back.settings, Settings{});
        EXPECT_EQ(back.storage.profileNames[9], "Mine");
        EXPECT_EQ(back.profiles.profiles[9].LangTop, "Top");
        EXPECT_EQ(back.interfaceLanguage, kLanguageTranslit);
    }
}

// The running program holds the current profile in profiles.current alone; the options
// record carries it across a save and a load, whatever its own copy held.
TEST(SettingsStore, TheCurrentProfileIsSavedFromTheProfileSet) {
    for (const std::size_t slot : {std::size_t{0}, std::size_t{4}, std::size_t{9}}) {
        Fixture f;
        PersistentState state = f.Load();
        state.profiles.current = slot;
        state.settings.currentProfile = 2; // a stale copy: never the one saved
        EXPECT_TRUE(Save(f.env, state));
        const auto record = SettingsFromBytes(*f.store->GetBinary(f.App(), "Options"));
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->currentProfile, slot);
        EXPECT_EQ(f.Load().profiles.current, slot);
    }
}

// The input method sets the current profile in the store while the desktop program runs:
// the program's save at its end keeps that choice unless the program's user chose one too.
TEST(SettingsStore, ACurrentProfileChosenElsewhereSurvivesASaveThatLeftItAlone) {
    struct Case {
        const char* name;
        std::optional<std::size_t> chosenHere;
        std::size_t expected;
    };
    const Case cases[] = {{"left alone here", std::nullopt, 6}, {"chosen here too", 3, 3}};
    for (const Case& c : cases) {
        Fixture f;
        PersistentState first = f.Load();
        first.profiles.current = 1;
        ASSERT_TRUE(Save(f.env, first));

        PersistentState running = f.Load();
        ASSERT_TRUE(SaveTypingChoice(*f.store, TypingChoice{}, 6));
        if (c.chosenHere)
            running.profiles.current = *c.chosenHere;
        running.settings.copyIgnore = 1;
        ASSERT_TRUE(Save(f.env, running)) << c.name;
        const PersistentState back = f.Load();
        EXPECT_EQ(back.profiles.current, c.expected) << c.name;
        EXPECT_EQ(back.settings.copyIgnore, 1u) << c.name << ": the rest of the record is written";
    }
}

TEST(SettingsStore, OutOfRangeCurrentProfileAndUnknownLanguage) {
    Fixture f;
    PersistentState state = f.Load();
    state.settings.copyIgnore = 1;
    state.interfaceLanguage = 0x0407;
    EXPECT_TRUE(Save(f.env, state));
    Settings stored = state.settings;
    stored.currentProfile = 10;
    f.store->SetBinary(f.App(), "Options", SettingsBytes(stored));
    PersistentState back = f.Load();
    EXPECT_EQ(back.settings.currentProfile, 0u);
    EXPECT_EQ(back.profiles.current, 0u);
    EXPECT_EQ(back.settings.copyIgnore, 1u);
    EXPECT_EQ(back.interfaceLanguage, kLanguageEnglish);

    f.store->SetBinary(f.App(), "LangID", "\x19");
    EXPECT_EQ(f.Load().interfaceLanguage, kLanguageEnglish);
    state.profiles.current = 7;
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_EQ(f.Load().profiles.current, 7u);
}

TEST(SettingsStore, StorageValuesOfTheWrongTypeTakeTheirDefaults) {
    Fixture f;
    PersistentState state = f.Load();
    state.storage.profileNames[0] = "First";
    EXPECT_TRUE(Save(f.env, state));
    const auto storage = *f.store->OpenKey(f.App(), "Storage");
    f.store->SetString(storage, "ProfilesStorage", "1");
    f.store->SetBinary(storage, "Profile2", "x");
    f.store->DeleteValue(storage, "LangTop");
    const PersistentState back = f.Load();
    EXPECT_EQ(back.storage.profilesStorage, kStoreInRegistry);
    EXPECT_EQ(back.storage.profileNames[0], "First");
    EXPECT_EQ(back.storage.profileNames[1], "Fonetic");
    EXPECT_EQ(back.storage.textNames[0], "TopText.txt");
}

TEST(SettingsStore, StartWithTheSystemWritesAndRemovesOnlyTheEntry) {
    Fixture f;
    const fs::path entry = f.env.autostart->entryPath;
    fs::create_directories(entry.parent_path());
    const auto other = f.dir.Write("autostart/other.desktop", "[Desktop Entry]\n");
    PersistentState state = f.Load();
    state.settings.loadOnStartUp = kStartUpHidden;
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_EQ(ReadBytes(entry),
              "[Desktop Entry]\nType=Application\nName=Zelvano\nExec=\"/usr/bin/zelvano\" -hide\nTerminal=false\n");
    state.settings.loadOnStartUp = kStartUpShown;
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_NE(ReadBytes(entry).find("Exec=\"/usr/bin/zelvano\"\n"), std::string::npos);
    state.settings.loadOnStartUp = kStartUpNo;
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(fs::exists(other));
    f.env.autostart.reset(); // the command-line tool never touches it
    state.settings.loadOnStartUp = kStartUpHidden;
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_FALSE(fs::exists(entry));
}

TEST(SettingsStore, RenamingASlotMovesItsSubkey) {
    Fixture f;
    PersistentState state = f.Load();
    EXPECT_TRUE(Save(f.env, state));
    state.storage.profileNames[2] = "Mine";
    state.profiles.profiles[2].translation.resize(5);
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_FALSE(f.store->OpenKey(f.App(), "GOST"));
    EXPECT_EQ(f.store->CountValues(*f.store->OpenKey(f.App(), "Mine\\Translation")), 5u);
    EXPECT_EQ(f.store->GetString(*f.store->OpenKey(f.App(), "Storage"), "Profile3"), "Mine");
    const PersistentState back = f.Load();
    EXPECT_EQ(back.profiles.profiles[2], state.profiles.profiles[2]);
}

TEST(SettingsStore, SwitchingProfilesToFilesMovesThemInOneSave) {
    Fixture f;
    PersistentState state = f.Load();
    EXPECT_TRUE(Save(f.env, state));
    state = f.Load();
    state.storage.profilesStorage = kStoreInFiles;
    state.profiles.profiles[8].translation = {{u"x", u"y", 3}};
    EXPECT_TRUE(Save(f.env, state));
    for (const auto& name : StorageSettings::DefaultProfileNames()) {
        EXPECT_FALSE(f.store->OpenKey(f.App(), name)) << name;
        EXPECT_TRUE(fs::exists(f.work / (name + ".ini"))) << name;
    }
    PersistentState back = f.Load();
    EXPECT_EQ(back.profiles.profiles, state.profiles.profiles);

    // Renamed in file storage: the old file goes, the new one comes.
    back.storage.profileNames[8] = "Renamed";
    EXPECT_TRUE(Save(f.env, back));
    EXPECT_FALSE(fs::exists(f.work / "User1.ini"));
    EXPECT_TRUE(fs::exists(f.work / "Renamed.ini"));

    // And back to the registry: no profile file remains.
    PersistentState registry = f.Load();
    registry.storage.profilesStorage = kStoreInRegistry;
    EXPECT_TRUE(Save(f.env, registry));
    EXPECT_EQ(f.Files(), std::vector<std::string>{});
    EXPECT_EQ(f.Load().profiles.profiles, state.profiles.profiles);
}

// A first save used to delete every file named like a slot or a pane text in the folder it
// ran in (the home folder, started from the menu), whether this program wrote it or not.
TEST(SettingsStore, SaveNeverDeletesFilesItDidNotWrite) {
    for (const std::uint32_t storage : {kStoreInRegistry, kStoreInFiles}) {
        Fixture f;
        const std::vector<std::string> users = {"BottomText.txt", "Fonetic.ini", "Standard.ini", "TopText.txt"};
        for (const auto& name : users)
            f.dir.Write("work/" + name, "the user's own " + name);
        PersistentState state = f.Load();
        state.storage.textStorage = storage == kStoreInFiles ? kStoreInRegistry : kStoreInFiles;
        state.storage.profilesStorage = storage;
        state.storage.profileNames[0] = "Renamed";
        state.storage.profileNames[1] = "Other";
        state.texts[0] = BufferFromPaneText(u"pane");
        EXPECT_TRUE(Save(f.env, state));
        EXPECT_TRUE(Save(f.env, f.Load()));
        for (const auto& name : users) {
            if (storage == kStoreInFiles || name.ends_with(".ini")) {
                EXPECT_EQ(ReadBytes(f.work / name), "the user's own " + name) << name << " " << storage;
            }
        }
    }
    // Without a data folder nothing is written or removed anywhere, the working folder least.
    Fixture f;
    f.env.directory.clear();
    const fs::path cwd = fs::current_path();
    fs::current_path(f.work);
    f.dir.Write("work/TopText.txt", "mine");
    PersistentState state = f.Load();
    state.storage.textStorage = kStoreInFiles;
    state.storage.profilesStorage = kStoreInFiles;
    EXPECT_FALSE(Save(f.env, state));
    state = f.Load();
    state.storage.textStorage = kStoreInRegistry;
    state.storage.profilesStorage = kStoreInRegistry;
    EXPECT_TRUE(Save(f.env, state));
    fs::current_path(cwd);
    EXPECT_EQ(f.Files(), std::vector<std::string>{"TopText.txt"});
    EXPECT_EQ(ReadBytes(f.work / "TopText.txt"), "mine");
}

// A slot file nothing could be read from gets the built-in profile at load; the save used to
// write that profile over the user's file, and the file was gone.
TEST(SettingsStore, AnUnreadableProfileFileIsKeptAsideNotOverwritten) {
    Fixture f;
    PersistentState state = f.Load();
    state.storage.profilesStorage = kStoreInFiles;
    ASSERT_TRUE(Save(f.env, state));
    const std::string damaged("\xFE\xFF\x00[\x00T\x01\x02", 9); // a mark of another byte order, then noise
    f.dir.Write("work/Standard.ini", damaged);
    f.dir.Write("work/Fonetic.ini", ""); // an empty file holds nothing to keep
    state = f.Load();
    EXPECT_EQ(state.profiles.profiles[0], core::BuiltinProfile(0));
    ASSERT_TRUE(Save(f.env, state));
    std::vector<std::string> aside;
    for (const auto& name : f.Files()) {
        if (name.starts_with("Standard.ini.damaged-")) {
            aside.push_back(name);
            EXPECT_EQ(ReadBytes(f.work / name), damaged);
        }
        EXPECT_FALSE(name.starts_with("Fonetic.ini.")) << name;
    }
    EXPECT_EQ(aside.size(), 1u);
    EXPECT_EQ(f.Load().profiles.profiles[0], core::BuiltinProfile(0));
    // A readable file is rewritten in place, with nothing set aside.
    ASSERT_TRUE(Save(f.env, f.Load()));
    EXPECT_EQ(f.Files().size(), 11u); // the ten slots and the one file set aside
}

// Pane texts may hold anything a user typed: their files, the profile files and the data
// folder are the user's only, whatever the umask.
TEST(SettingsStore, TheDataFolderAndItsFilesArePrivate) {
    Fixture f;
    const mode_t umask = ::umask(022);
    const auto mode = [](const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    f.env.directory = f.dir / "data" / "zelvano";
    PersistentState state = f.Load();
    state.storage.textStorage = kStoreInFiles;
    state.storage.profilesStorage = kStoreInFiles;
    state.texts[0] = BufferFromPaneText(u"secret");
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_EQ(mode(f.env.directory), 0700u);
    EXPECT_EQ(mode(f.env.directory / "TopText.txt"), 0600u);
    EXPECT_EQ(mode(f.env.directory / "Standard.ini"), 0600u);
    ::chmod((f.env.directory / "TopText.txt").c_str(), 0644);
    EXPECT_TRUE(Save(f.env, f.Load()));
    EXPECT_EQ(mode(f.env.directory / "TopText.txt"), 0600u);
    ::umask(umask);
}

// The store is written in one transaction, and a failure anywhere is passed on.
TEST(SettingsStore, SaveReportsAStoreItCannotWrite) {
    Fixture f;
    const PersistentState state = f.Load();
    f.Reopen(RegistryStore::Mode::ReadOnly);
    EXPECT_FALSE(Save(f.env, state)); // nothing in the store yet: it opens as missing
    f.Reopen();
    ASSERT_TRUE(Save(f.env, state));
    f.Reopen(RegistryStore::Mode::ReadOnly);
    ASSERT_TRUE(f.store);
    EXPECT_FALSE(Save(f.env, state));
    f.Reopen();
    PersistentState files = state;
    files.storage.textStorage = kStoreInFiles;
    files.storage.textNames[0] = (f.dir / "no-such-folder" / "top.txt").string();
    EXPECT_FALSE(Save(f.env, files));
}

TEST(SettingsStore, AnUnsavableNameComesBackAsTheBuiltInProfile) {
    for (const std::uint32_t storage : {kStoreInRegistry, kStoreInFiles}) {
        Fixture f;
        PersistentState state = f.Load();
        state.storage.profilesStorage = storage;
        state.storage.profileNames[1] = storage == kStoreInFiles ? "../outside" : "a\\b";
        state.profiles.profiles[1].translation.clear();
        state.profiles.profiles[1].translation.push_back({u"q", u"w", 3});
        state.profiles.profiles[3].translation.push_back({u"q", u"w", 3});
        EXPECT_TRUE(Save(f.env, state));
        const PersistentState back = f.Load();
        EXPECT_EQ(back.storage.profileNames[1], state.storage.profileNames[1]);
        EXPECT_EQ(back.profiles.profiles[1], core::BuiltinProfile(1));
        EXPECT_EQ(back.profiles.profiles[3], state.profiles.profiles[3]);
        EXPECT_FALSE(fs::exists(f.dir / "outside.ini"));
        // An empty name never deletes the application key's own subkeys.
        PersistentState empty = back;
        empty.storage.profileNames[1] = "";
        EXPECT_TRUE(Save(f.env, empty));
        EXPECT_TRUE(Save(f.env, f.Load()));
        EXPECT_TRUE(f.store->OpenKey(f.App(), "Storage"));
        EXPECT_EQ(f.Load().profiles.profiles[3], state.profiles.profiles[3]);
    }
}

TEST(SettingsStore, WithoutAStoreFilesAreStillWritten) {
    Fixture f;
    f.env.registry = nullptr;
    PersistentState state = f.Load();
    state.storage.textStorage = kStoreInFiles;
    state.texts[0] = BufferFromPaneText(u"top");
    state.settings.loadOnStartUp = kStartUpShown;
    EXPECT_FALSE(Save(f.env, state)); // the files are written, the settings are not
    EXPECT_EQ(ReadBytes(f.work / "TopText.txt"), std::string("\xFF\xFEt\0o\0p\0\0\0", 10));
    EXPECT_TRUE(fs::exists(f.env.autostart->entryPath));
}

TEST(PaneTexts, RegistryFormHoldsTheCodeUnitsAndTheirNul) {
    Fixture f;
    PersistentState state = f.Load();
    state.texts = {BufferFromPaneText(u"abc"), std::u16string()};
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_EQ(f.store->GetBinary(f.App(), "TopText.txt"), std::string("a\0b\0c\0\0\0", 8));
    EXPECT_EQ(f.store->GetBinary(f.App(), "BottomText.txt"), "");
    const PersistentState back = f.Load();
    EXPECT_EQ(PaneTextFromBuffer(back.texts[0]), u"abc");
    // The stored units (with their NUL) and one more NUL.
    EXPECT_EQ(back.texts[0], std::u16string(u"abc\0\0", 5));
    EXPECT_EQ(back.texts[1], std::u16string(u"\0", 1)); // an empty value: an empty pane
    EXPECT_EQ(PaneTextFromBuffer(back.texts[1]), u"");

    // "Save Text on Exit" cleared: the shell empties the buffers; the values are written empty.
    state.settings.saveTextOnExit = 0;
    state.texts = {};
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_EQ(f.store->GetBinary(f.App(), "TopText.txt"), "");
    EXPECT_EQ(f.Load().texts[0], u"");
}

TEST(PaneTexts, FileFormHasTheMarkAndTheBytes) {
    Fixture f;
    PersistentState state = f.Load();
    EXPECT_TRUE(Save(f.env, state));
    state.storage.textStorage = kStoreInFiles;
    state.texts = {BufferFromPaneText(u"верх"), BufferFromPaneText(u"")};
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_FALSE(f.store->GetValue(f.App(), "TopText.txt")); // switching to files removes the values
    EXPECT_EQ(ReadBytes(f.work / "BottomText.txt"), std::string("\xFF\xFE\0\0", 4));
    PersistentState back = f.Load();
    EXPECT_EQ(PaneTextFromBuffer(back.texts[0]), u"верх");
    EXPECT_EQ(PaneTextFromBuffer(back.texts[1]), u"");

    f.dir.Write("work/TopText.txt", "x");
    f.dir.Write("work/BottomText.txt", "abcd");
    back = f.Load();
    EXPECT_EQ(back.texts[0], u"");                            // one byte: ignored
    EXPECT_EQ(back.texts[1], std::u16string(u"\u6463\0", 2)); // no mark: the first two bytes are lost

    // Cleared "Save Text on Exit" with file storage: no text file remains.
    state = f.Load();
    state.settings.saveTextOnExit = 0;
    state.texts = {};
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_FALSE(fs::exists(f.work / "TopText.txt"));
    EXPECT_FALSE(fs::exists(f.work / "BottomText.txt"));

    // Back to registry storage: the files go.
    state.settings.saveTextOnExit = 1;
    state.texts = {BufferFromPaneText(u"a"), BufferFromPaneText(u"b")};
    EXPECT_TRUE(Save(f.env, state));
    state = f.Load();
    state.storage.textStorage = kStoreInRegistry;
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_EQ(f.Files(), std::vector<std::string>{});
    EXPECT_EQ(PaneTextFromBuffer(f.Load().texts[1]), u"b");
}

TEST(PaneTexts, ANameInAnotherFolder) {
    Fixture f;
    PersistentState state = f.Load();
    state.storage.textStorage = kStoreInFiles;
    state.storage.textNames[0] = (f.dir / "elsewhere.txt").string();
    state.texts[0] = BufferFromPaneText(u"t");
    EXPECT_TRUE(Save(f.env, state));
    EXPECT_EQ(ReadBytes(f.dir / "elsewhere.txt"), std::string("\xFF\xFEt\0\0\0", 6));
    EXPECT_EQ(PaneTextFromBuffer(f.Load().texts[0]), u"t");
}

} // namespace
} // namespace zelvano::storage
