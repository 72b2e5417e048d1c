// SPDX-License-Identifier: GPL-3.0-or-later
// zelvano-cli with the settings store: stored profiles and switches, defaults without a
// store, --profile-file, profiles export and profiles import.
#include "cli_runner.h"

#include "temp_dir.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/platform/single_instance_lock.h"
#include "zelvano/storage/profile_storage.h"
#include "zelvano/storage/settings_store.h"
#include "zelvano/storage/standards.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iterator>
#include <sys/resource.h>

namespace zelvano::cli {
namespace {

namespace fs = std::filesystem;
using platform::RegistryStore;
using testing::RunTool;
using zelvano::testing::ReadBytes;
using zelvano::testing::TempDir;

// Points ZELVANO_REGISTRY at a store of the test's own for the test's duration.
class CliStore : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::getenv("ZELVANO_REGISTRY");
        ::setenv("ZELVANO_REGISTRY", storePath.c_str(), 1);
    }
    void TearDown() override { ::setenv("ZELVANO_REGISTRY", saved_.c_str(), 1); }

    void Save(const storage::PersistentState& state) {
        auto opened = RegistryStore::Open(storePath, RegistryStore::Mode::ReadWrite);
        storage::StorageEnvironment env;
        env.registry = opened.store.get();
        env.directory = dir.Path();
        ASSERT_TRUE(storage::Save(env, state));
    }
    storage::PersistentState Load() {
        auto opened = RegistryStore::Open(storePath, RegistryStore::Mode::ReadOnly);
        storage::StorageEnvironment env;
        env.registry = opened.store.get();
        storage::PersistentState state = storage::DefaultState();
        storage::Load(env, state, nullptr);
        return state;
    }

    TempDir dir;
    fs::path storePath = dir / "registry.db";

private:
    std::string saved_;
};

TEST_F(CliStore, ConvertUsesTheStoredCurrentProfileSwitchesAndNames) {
    storage::PersistentState state = storage::DefaultState();
    state.profiles.current = 2; // GOST
    state.settings.useIgnore = 0;
    state.storage.profileNames[4] = "Keyboard";
    Save(state);
    const auto r = RunTool({"convert"}, "Shhuka **ja**");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Щука **я**");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(RunTool({"convert", "-p", "Keyboard"}, "ghbdtn").out, "привет");
    EXPECT_EQ(RunTool({"convert", "-p", "QWER"}, "x").status, 2);
    const std::string listing = RunTool({"profiles"}).out;
    EXPECT_NE(listing.find(" 5  Keyboard "), std::string::npos) << listing;
    EXPECT_TRUE(listing.substr(listing.find(" 3  GOST ")).starts_with(" 3  GOST ")) << listing;
    EXPECT_NE(listing.find("92 rows  (current)\n 4"), std::string::npos) << listing;
}

TEST_F(CliStore, DefaultsServeWithoutAUsableStoreAndTheStoreIsLeftAlone) {
    // A missing store is the usual state before the desktop program first ends: only -v
    // says that the defaults serve, before or after the command.
    const auto missing = RunTool({"convert"}, "mir");
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.out, "мир");
    EXPECT_EQ(missing.err, "");
    const std::string says =
        "zelvano-cli: no settings store at " + storePath.string() + "; using the built-in profiles and default settings\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{"-v", "convert"}, {"convert", "--verbose"}}) {
        const auto verbose = RunTool(args, "mir");
        EXPECT_EQ(verbose.status, 0);
        EXPECT_EQ(verbose.out, "мир");
        // -v also turns on the settings store's own log line before it.
        EXPECT_TRUE(verbose.err.ends_with(says)) << verbose.err;
        EXPECT_NE(verbose.err.find("zelvano.settings: "), std::string::npos) << verbose.err;
    }
    EXPECT_FALSE(fs::exists(storePath));

    storage::PersistentState state = storage::DefaultState();
    state.profiles.current = 4;
    Save(state);
    {
        auto opened = RegistryStore::Open(storePath, RegistryStore::Mode::ReadWrite);
        opened.store->SetString(*opened.store->OpenKey(RegistryStore::kRoot, storage::kApplicationKeyPath), "Version",
                                "5.00");
    }
    const std::string before = ReadBytes(storePath);
    const auto other = RunTool({"convert"}, "mir");
    EXPECT_EQ(other.out, "мир"); // slot 0, not the stored slot 4
    EXPECT_NE(other.err.find("holds no settings of this version; using the built-in profiles"), std::string::npos);
    EXPECT_EQ(ReadBytes(storePath), before);

    dir.Write("registry.db", "not a store at all");
    const auto damaged = RunTool({"profiles"});
    EXPECT_EQ(damaged.status, 0);
    EXPECT_NE(damaged.err.find("is damaged; using the built-in profiles"), std::string::npos);
    EXPECT_EQ(ReadBytes(storePath), "not a store at all");
}

TEST_F(CliStore, ConvertWithAProfileFile) {
    Save(storage::DefaultState());
    const auto file = dir.Write("mine.txt", "\xFF\xFE" + storage::Utf16LeBytes(u"[Translation]\r\nq -> <- й\r\n"));
    const auto r = RunTool({"convert", "--profile-file", file.string()}, "q**q**w");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "йqw"); // markers "**" as in an empty user profile
    EXPECT_EQ(RunTool({"convert", "--profile-file", file.string(), "-r"}, "й").out, "q");
    const auto unreadable = RunTool({"convert", "--profile-file", (dir / "none.ini").string()}, "q");
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_NE(unreadable.err.find("none.ini: no profile could be read"), std::string::npos);
    EXPECT_EQ(RunTool({"convert", "--profile-file", file.string(), "-p", "1"}, "q").status, 2);
}

TEST_F(CliStore, ExportWritesTheFileForm) {
    Save(storage::DefaultState());
    const auto unicode = dir / "gost";
    ASSERT_EQ(RunTool({"profiles", "export", "GOST", unicode.string()}).status, 0);
    const auto reference = dir / "reference";
    storage::ExportProfile(core::BuiltinProfile(2), reference, true);
    EXPECT_EQ(ReadBytes(unicode), ReadBytes(reference));
    EXPECT_TRUE(ReadBytes(unicode).starts_with("\xFF\xFE[\0L\0"));

    ::setenv("ZELVANO_CODEPAGE", "CP1251", 1);
    ASSERT_EQ(RunTool({"profiles", "export", "1", (dir / "ansi.ini").string(), "--ansi"}).status, 0);
    ::unsetenv("ZELVANO_CODEPAGE");
    EXPECT_NE(ReadBytes(dir / "ansi.ini").find("a -> <- \xE0\r\n"), std::string::npos);

    EXPECT_EQ(RunTool({"profiles", "export", "11", (dir / "x").string()}).status, 2);
    EXPECT_EQ(RunTool({"profiles", "export", "1"}).status, 2);
    const auto cannot = RunTool({"profiles", "export", "1", (dir / "no" / "such" / "x").string()});
    EXPECT_EQ(cannot.status, 1);
    EXPECT_NE(cannot.err.find("cannot create"), std::string::npos);
}

TEST_F(CliStore, ExportAndImportRoundTripAProfile) {
    storage::PersistentState state = storage::DefaultState();
    state.profiles.profiles[7].translation.push_back({u"x", u"y", 1});
    state.profiles.profiles[7].ignoreText.push_back({u"keep", 3});
    state.profiles.profiles[7].LangTop = "Иврит";
    Save(state);
    const auto file = dir / "hebrus.ini";
    ASSERT_EQ(RunTool({"profiles", "export", "HebRus", file.string()}).status, 0);
    const auto imported = RunTool({"profiles", "import", (dir / "hebrus").string(), "User2"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    const storage::PersistentState back = Load();
    EXPECT_EQ(back.profiles.profiles[9], state.profiles.profiles[7]);
    EXPECT_EQ(back.profiles.profiles[3], core::BuiltinProfile(3)); // the other slots are as they were
    const auto again = dir / "again.ini";
    ASSERT_EQ(RunTool({"profiles", "export", "10", again.string()}).status, 0);
    EXPECT_EQ(ReadBytes(again), ReadBytes(file));
    EXPECT_NE(RunTool({"profiles"}).out.find("10  User2       Иврит -> Russian"), std::string::npos)
        << RunTool({"profiles"}).out;
}

TEST_F(CliStore, ImportIntoAMissingStoreCreatesAWholeOne) {
    const auto file = dir.Write("one.ini", "\xFF\xFE" + storage::Utf16LeBytes(u"[Translation]\r\na -> b\r\n"));
    const auto r = RunTool({"profiles", "import", file.string(), "9"});
    EXPECT_EQ(r.status, 0) << r.err;
    const storage::PersistentState back = Load();
    EXPECT_EQ(storage::ReadStoredVersion(RegistryStore::Open(storePath, RegistryStore::Mode::ReadOnly).store.get()),
              storage::StoredVersion::Current);
    EXPECT_EQ(back.profiles.profiles[8].translation, (std::vector<core::TranslationPair>{{u"a", u"b", 1}}));
    EXPECT_EQ(back.profiles.profiles[0], core::BuiltinProfile(0));
}

// The import into a new store used to run the desktop program's whole save in the working
// folder, deleting every file named like a slot or a pane text there, the imported one too.
TEST_F(CliStore, ImportIntoANewStoreNeverDeletesFilesInTheWorkingFolder) {
    const fs::path work = dir / "work";
    fs::create_directories(work);
    const fs::path cwd = fs::current_path();
    fs::current_path(work);
    const auto exported = RunTool({"profiles", "export", "1", "Standard.ini"});
    fs::copy_file("Standard.ini", "Fonetic.ini");
    dir.Write("work/TopText.txt", "notes\n");
    const auto imported = RunTool({"profiles", "import", "Standard.ini", "9"});
    fs::current_path(cwd);
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(ReadBytes(work / "TopText.txt"), "notes\n");
    EXPECT_EQ(ReadBytes(work / "Fonetic.ini"), ReadBytes(work / "Standard.ini"));
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 3);

    // Only the slot and what makes the store readable were written.
    auto opened = RegistryStore::Open(storePath, RegistryStore::Mode::ReadOnly);
    ASSERT_TRUE(opened.store);
    const auto app = opened.store->OpenKey(RegistryStore::kRoot, storage::kApplicationKeyPath);
    ASSERT_TRUE(app);
    EXPECT_EQ(opened.store->ValueNames(*app), std::vector<std::string>{"Version"});
    EXPECT_EQ(opened.store->SubkeyNames(*app), std::vector<std::string>{"User1"});
    EXPECT_EQ(Load().profiles.profiles[8], core::BuiltinProfile(0));
}

// An import into a store that cannot take it (here: no file may grow, as on a full disk)
// used to say nothing and exit 0.
TEST_F(CliStore, ImportIntoAStoreThatCannotBeWrittenFails) {
    ASSERT_TRUE(RegistryStore::Open(storePath, RegistryStore::Mode::ReadWrite).store); // a store without settings
    const std::string before = ReadBytes(storePath);
    const auto file = dir.Write("one.ini", "\xFF\xFE" + storage::Utf16LeBytes(u"[Translation]\r\na -> b\r\n"));
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    full.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &full);
    const auto r = RunTool({"profiles", "import", file.string(), "9"});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write profile 9"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(storePath), before);
    Save(storage::DefaultState());
    ::setrlimit(RLIMIT_FSIZE, &full);
    const auto again = RunTool({"profiles", "import", file.string(), "9"});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(Load().profiles.profiles[8], core::BuiltinProfile(8));
}

// Every CR used to be removed from the listing, the profile's own ones too.
TEST_F(CliStore, ShowTurnsOnlyLineEndsIntoLf) {
    storage::PersistentState state = storage::DefaultState();
    state.profiles.profiles[9].translation = {{u"a\rb", u"c\r", 1}};
    Save(state);
    const auto r = RunTool({"profiles", "show", "10"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("a\rb - c\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\r\n", r.out.find("c\r") + 2), std::string::npos) << r.out;
}

TEST_F(CliStore, ImportRefusals) {
    Save(storage::DefaultState());
    const std::string before = ReadBytes(storePath);
    const auto file = dir.Write("one.ini", "\xFF\xFE" + storage::Utf16LeBytes(u"[Translation]\r\na -> b\r\n"));
    {
        const platform::SingleInstanceLock desktop; // as the running desktop program holds it
        ASSERT_TRUE(desktop.Held());
        const auto running = RunTool({"profiles", "import", file.string(), "9"});
        EXPECT_EQ(running.status, 1);
        EXPECT_NE(running.err.find("Zelvano is running"), std::string::npos) << running.err;
    }
    const auto nothing = RunTool({"profiles", "import", (dir / "missing.ini").string(), "9"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find("Cannot import"), std::string::npos);
    EXPECT_EQ(RunTool({"profiles", "import", file.string(), "Nope"}).status, 2);
    EXPECT_EQ(RunTool({"profiles", "import", file.string()}).status, 2);
    EXPECT_EQ(ReadBytes(storePath), before);
    {
        auto opened = RegistryStore::Open(storePath, RegistryStore::Mode::ReadWrite);
        opened.store->SetString(*opened.store->OpenKey(RegistryStore::kRoot, storage::kApplicationKeyPath), "Version",
                                "5.00");
    }
    const auto old = RunTool({"profiles", "import", file.string(), "9"});
    EXPECT_EQ(old.status, 1);
    EXPECT_NE(old.err.find("another version"), std::string::npos);
    EXPECT_EQ(Load().profiles.profiles[8], core::BuiltinProfile(8));
}

} // namespace
} // namespace zelvano::cli

namespace zelvano::cli {
namespace {

TEST_F(CliStore, StandardsAreListedWithoutAStore) {
    const auto r = RunTool({"standards"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* id :
         {"iso9 ", "gost779b ", "icao9303 ", "bgn-pcgn ", "ala-lc ", "scientific ", "kmu2010 ", "bg2009 ", "sr-latin "})
        EXPECT_NE(("\n" + r.out).find(std::string("\n") + id), std::string::npos) << id << " in\n" << r.out;
    EXPECT_NE(r.out.find("ICAO Doc 9303, 2015, Cyrillic to Latin"), std::string::npos);
}

TEST_F(CliStore, ConvertWithAStandard) {
    EXPECT_EQ(RunTool({"convert", "--standard", "icao9303"}, "Щукин ЧАЙКОВСКИЙ\n").out, "Shchukin CHAIKOVSKII\n");
    EXPECT_EQ(RunTool({"convert", "--standard", "bgn-pcgn"}, "Ежов подъезд\n").out, "Yezhov podʺyezd\n");
    EXPECT_EQ(RunTool({"convert", "-r", "--standard", "sr-latin"}, "LJUBAV Njujork\n").out, "ЉУБАВ Њујорк\n");
    const auto unknown = RunTool({"convert", "--standard", "iso-9"}, "a");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown standard 'iso-9'"), std::string::npos) << unknown.err;
    EXPECT_EQ(RunTool({"convert", "--standard", "iso9", "-p", "1"}, "a").status, 2);
}

TEST_F(CliStore, ImportAStandardIntoASlotKeepsItsContextRows) {
    Save(storage::DefaultState());
    const auto r = RunTool({"profiles", "import", "--standard", "bgn-pcgn", "10"});
    EXPECT_EQ(r.status, 0) << r.err;
    core::Profile expected;
    storage::ReadProfileFileAt(storage::StandardProfilePath(storage::StandardsFolder(), "bgn-pcgn"), expected);
    storage::RepairProfile(9, storage::ProfilePart::IgnoreText, expected);
    EXPECT_FALSE(expected.contextRows.empty());
    EXPECT_EQ(Load().profiles.profiles[9], expected);
    // The rows that look at the letter before are used from the slot too.
    EXPECT_EQ(RunTool({"convert", "-p", "10"}, "Ежов заезд\n").out, "Yezhov zayezd\n");

    EXPECT_EQ(RunTool({"profiles", "import", "--standard", "bgn-pcgn", "10", "9"}).status, 2);
    EXPECT_EQ(RunTool({"profiles", "import", "--standard", "nope", "10"}).status, 2);
    const platform::SingleInstanceLock desktop;
    ASSERT_TRUE(desktop.Held());
    const auto running = RunTool({"profiles", "import", "--standard", "iso9", "9"});
    EXPECT_EQ(running.status, 1);
    EXPECT_NE(running.err.find("Zelvano is running"), std::string::npos) << running.err;
}

} // namespace
} // namespace zelvano::cli
