// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store: keys, typed values, names without regard to case, transactions,
// and what happens to a missing or damaged file.
#include "zelvano/platform/registry_store.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace zelvano::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
namespace fs = std::filesystem;
using Key = RegistryStore::Key;

std::unique_ptr<RegistryStore> OpenStore(const std::filesystem::path& path,
                                         RegistryStore::Mode mode = RegistryStore::Mode::ReadWrite) {
    return RegistryStore::Open(path, mode).store;
}

TEST(RegistryStore, KeysByPathWithNamesThatKeepTheirCase) {
    TempDir dir;
    auto store = OpenStore(dir / "sub" / "registry.db");
    ASSERT_TRUE(store);
    const auto app = store->CreateKey(RegistryStore::kRoot, "Software\\Orlaso\\Zelvano");
    ASSERT_TRUE(app);
    EXPECT_EQ(store->OpenKey(RegistryStore::kRoot, "SOFTWARE\\orlaso\\zelvano"), app);
    EXPECT_EQ(store->CreateKey(RegistryStore::kRoot, "software\\ORLASO\\Zelvano"), app);
    EXPECT_EQ(store->SubkeyNames(*store->OpenKey(RegistryStore::kRoot, "software")),
              std::vector<std::string>{"Orlaso"});
    EXPECT_EQ(store->OpenKey(*app, ""), app);
    EXPECT_FALSE(store->OpenKey(RegistryStore::kRoot, "Software\\\\Orlaso"));
    EXPECT_FALSE(store->CreateKey(*app, ""));
    EXPECT_FALSE(store->CreateKey(*app, "a\\"));

    // Folding is not ASCII-only.
    const auto cyrillic = store->CreateKey(*app, "Ключ");
    ASSERT_TRUE(cyrillic);
    EXPECT_EQ(store->OpenKey(*app, "КЛЮЧ"), cyrillic);
    EXPECT_EQ(store->CreateKey(*app, "ключ"), cyrillic);
    EXPECT_EQ(FoldName("Straße Ёж"), FoldName("STRAßE ёЖ"));
    EXPECT_EQ(FoldName("ёж"), FoldName("ЁЖ"));
    EXPECT_EQ(FoldName("\xFF"
                       "a"),
              "\xFF"
              "A"); // bytes that are not UTF-8 stay

    ASSERT_TRUE(store->SetString(*cyrillic, "Значение", "x"));
    EXPECT_EQ(store->GetString(*cyrillic, "ЗНАЧЕНИЕ"), "x");
    ASSERT_TRUE(store->SetString(*cyrillic, "значение", "y"));
    EXPECT_EQ(store->ValueNames(*cyrillic), std::vector<std::string>{"Значение"});
    EXPECT_EQ(store->GetString(*cyrillic, "Значение"), "y");
}

TEST(RegistryStore, TypedValuesAreCheckedOnRead) {
    TempDir dir;
    auto store = OpenStore(dir / "registry.db");
    const Key key = *store->CreateKey(RegistryStore::kRoot, "K");
    ASSERT_TRUE(store->SetString(key, "S", "6.00"));
    ASSERT_TRUE(store->SetValue(key, "E", ValueType::ExpandString, std::string("a\0b", 3)));
    ASSERT_TRUE(store->SetDword(key, "D", 0x01020304));
    ASSERT_TRUE(store->SetBinary(key, "B", std::string("\0\1\2", 3)));
    ASSERT_TRUE(store->SetBinary(key, "Empty", ""));
    ASSERT_TRUE(store->SetValue(key, "Short", ValueType::Dword, "ab"));

    EXPECT_EQ(store->GetValue(key, "S")->data, std::string("6.00\0", 5));
    EXPECT_EQ(store->GetValue(key, "S")->type, ValueType::String);
    EXPECT_EQ(store->GetString(key, "S"), "6.00");
    EXPECT_EQ(store->GetString(key, "E"), "a");
    EXPECT_EQ(store->GetDword(key, "D"), 0x01020304u);
    EXPECT_EQ(store->GetValue(key, "D")->data, "\x04\x03\x02\x01");
    EXPECT_EQ(store->GetBinary(key, "B"), std::string("\0\1\2", 3));
    EXPECT_EQ(store->GetBinary(key, "Empty"), "");

    EXPECT_FALSE(store->GetDword(key, "S"));
    EXPECT_FALSE(store->GetBinary(key, "S"));
    EXPECT_FALSE(store->GetString(key, "D"));
    EXPECT_FALSE(store->GetString(key, "B"));
    EXPECT_FALSE(store->GetDword(key, "Short"));
    EXPECT_FALSE(store->GetValue(key, "Missing"));

    EXPECT_EQ(store->CountValues(key), 6u);
    EXPECT_TRUE(store->DeleteValue(key, "s"));
    EXPECT_FALSE(store->DeleteValue(key, "s"));
    EXPECT_EQ(store->CountValues(key), 5u);
    EXPECT_EQ(store->ValueNames(key), (std::vector<std::string>{"B", "D", "E", "Empty", "Short"}));
}

TEST(RegistryStore, DeletingAKeyTakesItsSubkeysAndValues) {
    TempDir dir;
    auto store = OpenStore(dir / "registry.db");
    const Key app = *store->CreateKey(RegistryStore::kRoot, "Software\\Orlaso\\Zelvano");
    const Key deep = *store->CreateKey(app, "GOST\\Translation");
    store->SetBinary(deep, "0", "x");
    store->SetBinary(app, "Options", "y");
    EXPECT_FALSE(store->DeleteKeyTree(app, ""));
    EXPECT_FALSE(store->DeleteKeyTree(app, "Missing"));
    EXPECT_TRUE(store->DeleteKeyTree(app, "gost"));
    EXPECT_FALSE(store->OpenKey(app, "GOST"));
    EXPECT_FALSE(store->CountValues(deep)); // the old key is gone with its values
    EXPECT_FALSE(store->CreateKey(deep, "x"));
    EXPECT_EQ(store->GetBinary(app, "Options"), "y");
    // A key made again under the old name is empty.
    const Key again = *store->CreateKey(app, "GOST\\Translation");
    EXPECT_EQ(store->CountValues(again), 0u);

    EXPECT_TRUE(store->DeleteKeyTree(RegistryStore::kRoot, "Software\\Orlaso"));
    EXPECT_FALSE(store->OpenKey(RegistryStore::kRoot, "Software\\Orlaso"));
    EXPECT_TRUE(store->OpenKey(RegistryStore::kRoot, "Software"));
}

TEST(RegistryStore, ChangesPersistAndATransactionIsAllOrNothing) {
    TempDir dir;
    const auto path = dir / "registry.db";
    {
        auto store = OpenStore(path);
        RegistryStore::Transaction t(*store);
        ASSERT_TRUE(t.Active());
        store->SetString(*store->CreateKey(RegistryStore::kRoot, "A"), "v", "committed");
        EXPECT_TRUE(t.Commit());
    }
    {
        auto store = OpenStore(path);
        RegistryStore::Transaction t(*store);
        const Key a = *store->OpenKey(RegistryStore::kRoot, "A");
        store->SetString(a, "v", "rolled back");
        store->CreateKey(RegistryStore::kRoot, "B");
        // no Commit: the destructor rolls back
    }
    auto store = OpenStore(path, RegistryStore::Mode::ReadOnly);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString(*store->OpenKey(RegistryStore::kRoot, "A"), "v"), "committed");
    EXPECT_FALSE(store->OpenKey(RegistryStore::kRoot, "B"));
}

TEST(RegistryStore, ReadOnlyNeverChangesAnything) {
    TempDir dir;
    const auto path = dir / "registry.db";
    const auto missing = RegistryStore::Open(path, RegistryStore::Mode::ReadOnly);
    EXPECT_FALSE(missing.store);
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(std::filesystem::exists(path));

    OpenStore(path)->CreateKey(RegistryStore::kRoot, "A");
    auto store = OpenStore(path, RegistryStore::Mode::ReadOnly);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->ReadOnly());
    const Key a = *store->OpenKey(RegistryStore::kRoot, "A");
    EXPECT_FALSE(store->CreateKey(a, "B"));
    EXPECT_FALSE(store->SetString(a, "v", "x"));
    EXPECT_FALSE(store->DeleteKeyTree(RegistryStore::kRoot, "A"));
    EXPECT_FALSE(RegistryStore::Transaction(*store).Active());
    EXPECT_TRUE(store->OpenKey(RegistryStore::kRoot, "A"));
}

TEST(RegistryStore, ADamagedFileIsMovedAsideNeverOverwritten) {
    const std::string sqliteHeader = "SQLite format 3";
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"not a database", std::string(4096, 'x')},
        {"text", "[Desktop Entry]\nName=not a store\n"},
        {"header only", sqliteHeader + '\0' + std::string(84, '\1')},
    };
    {
        // A real store cut short.
        TempDir dir;
        auto store = OpenStore(dir / "full.db");
        {
            RegistryStore::Transaction t(*store);
            const Key key = *store->CreateKey(RegistryStore::kRoot, "K");
            for (int i = 0; i < 400; ++i)
                store->SetBinary(key, std::to_string(i), std::string(200, 'v'));
            t.Commit();
        }
        store.reset();
        const std::string full = ReadBytes(dir / "full.db");
        ASSERT_GT(full.size(), 8192u);
        cases.push_back({"truncated", full.substr(0, full.size() / 2 + 100)});
        // A sound database that is not a store of ours.
        std::string other = full;
        other[68] ^= 0x55; // application id
        cases.push_back({"someone else's database", other});
    }
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir.Write("registry.db", c.bytes);

        const auto readOnly = RegistryStore::Open(path, RegistryStore::Mode::ReadOnly);
        EXPECT_FALSE(readOnly.store) << c.name;
        EXPECT_TRUE(readOnly.damaged) << c.name;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;

        const auto opened = RegistryStore::Open(path, RegistryStore::Mode::ReadWrite);
        ASSERT_TRUE(opened.store) << c.name;
        EXPECT_TRUE(opened.damaged);
        ASSERT_FALSE(opened.movedTo.empty()) << c.name;
        EXPECT_TRUE(opened.movedTo.filename().string().starts_with("registry.db.damaged-")) << opened.movedTo;
        EXPECT_EQ(opened.movedTo.parent_path(), dir.Path());
        EXPECT_EQ(ReadBytes(opened.movedTo), c.bytes) << c.name;
        // The fresh store works and is empty.
        EXPECT_FALSE(opened.store->OpenKey(RegistryStore::kRoot, "K"));
        EXPECT_TRUE(opened.store->CreateKey(RegistryStore::kRoot, "Software"));
    }
}

TEST(RegistryStore, AnEmptyFileBecomesAStore) {
    TempDir dir;
    const auto path = dir.Write("registry.db", "");
    const auto opened = RegistryStore::Open(path, RegistryStore::Mode::ReadWrite);
    ASSERT_TRUE(opened.store);
    EXPECT_FALSE(opened.damaged);
    EXPECT_TRUE(opened.movedTo.empty());
}

// The store holds the pane texts; it used to be created 0644 in a 0755 folder.
TEST(RegistryStore, TheStoreItsJournalAndItsFolderArePrivate) {
    TempDir dir;
    const mode_t umask = ::umask(022);
    const auto mode = [](const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    const fs::path path = dir / "new" / "registry.db";
    {
        auto opened = RegistryStore::Open(path, RegistryStore::Mode::ReadWrite);
        ASSERT_TRUE(opened.store);
        EXPECT_EQ(mode(path.parent_path()), 0700u);
        EXPECT_EQ(mode(path), 0600u);
        RegistryStore::Transaction transaction(*opened.store);
        ASSERT_TRUE(opened.store->SetString(RegistryStore::kRoot, "v", std::string(100000, 'x')));
        ASSERT_TRUE(fs::exists(path.string() + "-journal"));
        EXPECT_EQ(mode(path.string() + "-journal"), 0600u);
        EXPECT_TRUE(transaction.Commit());
    }
    // An existing store made readable to others is tightened, read-only use included; a
    // folder the user chose keeps its permissions.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(path.parent_path().c_str(), 0755), 0);
    EXPECT_TRUE(RegistryStore::Open(path, RegistryStore::Mode::ReadOnly).store);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(path.parent_path()), 0755u);

    // The fresh store that takes a damaged one's place is private as it is made, not only
    // from the next start on.
    const fs::path damaged = dir.Write("damaged.db", std::string(4096, 'x'));
    ASSERT_EQ(::chmod(damaged.c_str(), 0600), 0);
    const auto fresh = RegistryStore::Open(damaged, RegistryStore::Mode::ReadWrite);
    ASSERT_TRUE(fresh.store);
    ASSERT_TRUE(fresh.damaged);
    EXPECT_EQ(mode(damaged), 0600u);
    ::umask(umask);
}

TEST(RegistryStore, UserPathComesFromTheEnvironment) {
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("ZELVANO_REGISTRY", "/x/y.db", 1);
    EXPECT_EQ(UserRegistryPath(), "/x/y.db");
    ::unsetenv("ZELVANO_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(UserRegistryPath(), "/cfg/zelvano/registry.db");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(UserRegistryPath(), "/home/u/.config/zelvano/registry.db");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", home.c_str(), 1);
}

} // namespace
} // namespace zelvano::platform
