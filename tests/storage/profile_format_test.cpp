// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file format, its readers, the registry form, export and import.
#include "zelvano/storage/profile_format.h"
#include "zelvano/storage/profile_storage.h"

#include "temp_dir.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/unicode.h"

#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace zelvano::storage {
namespace {

using platform::RegistryStore;
using testing::ReadBytes;
using testing::TempDir;

std::string Utf16(std::u16string_view text) {
    return Utf16LeBytes(text);
}
std::string UnicodeFile(std::u16string_view text) {
    return "\xFF\xFE" + Utf16(text);
}

core::Profile SampleProfile() {
    core::Profile p;
    p.LangTop = "Translit";
    p.LangBottom = "Cyrillic";
    p.translation = {{u"a", u"а", 3}, {u"sh", u"ш", 1}, {u"'", u"ь", 2}};
    for (std::size_t i = 0; i < 4; ++i)
        p.markers[i] = u"**";
    p.ignoreText = {{u"abc", 3}};
    return p;
}

constexpr std::u16string_view kSampleText =
    u"[Lang]\r\nLangTop=Translit\r\nLangBottom=Cyrillic\r\n"
    u"[Translation]\r\na -> <- а\r\nsh -> ш\r\n' <- ь\r\n"
    u"[Ignore]\r\nBeginTop=**\r\nEndTop=**\r\nBeginBottom=**\r\nEndBottom=**\r\n"
    u"[IgnoreText]\r\nabc -> <- \r\n";

struct RegistryFixture {
    TempDir dir;
    std::unique_ptr<RegistryStore> store =
        RegistryStore::Open(dir / "registry.db", RegistryStore::Mode::ReadWrite).store;
    RegistryStore::Key app = *store->CreateKey(RegistryStore::kRoot, "Software\\Orlaso\\Zelvano");
};

TEST(ProfileFile, WrittenLineByLineAndReadBackIdentically) {
    EXPECT_EQ(FormatProfileText(SampleProfile()), kSampleText);
    TempDir dir;
    ASSERT_TRUE(WriteProfileFile(dir.Path(), "Sample", SampleProfile()));
    EXPECT_EQ(ReadBytes(dir / "Sample.ini"), UnicodeFile(kSampleText));
    core::Profile back;
    EXPECT_EQ(ReadProfileFile(dir.Path(), "Sample", back), ProfilePart::None);
    EXPECT_EQ(back, SampleProfile());
}

TEST(ProfileRegistry, WrittenAsSubkeysAndReadBackIdentically) {
    RegistryFixture f;
    ASSERT_TRUE(WriteProfileRegistry(*f.store, f.app, "Sample", SampleProfile()));
    const auto key = *f.store->OpenKey(f.app, "Sample");
    EXPECT_EQ(f.store->SubkeyNames(key), (std::vector<std::string>{"Ignore", "IgnoreText", "Lang", "Translation"}));
    const auto translation = *f.store->OpenKey(key, "Translation");
    EXPECT_EQ(f.store->ValueNames(translation), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(f.store->GetBinary(translation, "1"), Utf16(u"sh -> ш"));
    EXPECT_EQ(f.store->GetBinary(*f.store->OpenKey(key, "Ignore"), "EndBottom"), std::string("*\0*\0\0\0", 6));
    EXPECT_EQ(f.store->GetBinary(*f.store->OpenKey(key, "IgnoreText"), "0"), Utf16(u"abc -> <- "));
    EXPECT_EQ(f.store->GetValue(*f.store->OpenKey(key, "Lang"), "LangTop")->data, std::string("Translit\0", 9));
    core::Profile back;
    EXPECT_EQ(ReadProfileRegistry(*f.store, f.app, "sample", back), ProfilePart::None);
    EXPECT_EQ(back, SampleProfile());

    // A shorter list written later leaves no value of the longer one.
    core::Profile shorter = SampleProfile();
    shorter.translation.resize(1);
    WriteProfileRegistry(*f.store, f.app, "Sample", shorter);
    EXPECT_EQ(f.store->CountValues(*f.store->OpenKey(key, "Translation")), 1u);
}

TEST(ProfileRegistry, PartsThatCannotBeReadAreRepairedFromTheSlot) {
    RegistryFixture f;
    core::Profile p;
    EXPECT_EQ(ReadProfileRegistry(*f.store, f.app, "Missing", p), ProfilePart::All);
    const auto key = *f.store->CreateKey(f.app, "Partial");
    f.store->CreateKey(key, "Lang"); // present without values: read, names unchanged
    const auto translation = *f.store->CreateKey(key, "Translation");
    f.store->SetBinary(translation, "0", Utf16(u"a -> b"));
    f.store->SetString(translation, "1", "not binary");
    f.store->SetBinary(translation, "7", Utf16(u"beyond the count <- x"));
    const auto ignore = *f.store->CreateKey(key, "Ignore");
    for (const char* name : {"BeginTop", "EndTop", "BeginBottom"})
        f.store->SetBinary(ignore, name, Utf16(u"<<"));
    f.store->CreateKey(key, "IgnoreText"); // no values: unread
    core::Profile partial;
    partial.LangTop = "kept";
    EXPECT_EQ(ReadProfileRegistry(*f.store, f.app, "Partial", partial),
              ProfilePart::IgnoreMarkers | ProfilePart::IgnoreText);
    EXPECT_EQ(partial.LangTop, "kept");
    EXPECT_EQ(partial.translation, (std::vector<core::TranslationPair>{{u"a", u"b", 1}}));

    // Only unreadable names: the part is read even with nothing appended.
    const auto onlyBad = *f.store->CreateKey(f.app, "OnlyBad\\Translation");
    f.store->SetDword(onlyBad, "0", 1);
    core::Profile empty;
    EXPECT_EQ(ReadProfileRegistry(*f.store, f.app, "OnlyBad", empty) & ProfilePart::Translation, 0u);
    EXPECT_TRUE(empty.translation.empty());
}

core::Profile SampleWithContextRows() {
    core::Profile p = SampleProfile();
    p.contextRows = {{core::ContextRow::After::NoneOf, u"бв", {u"е", u"ye", 1}},
                     {core::ContextRow::After::OneOf, u"", {u"a -> b", u"x", 3}}};
    return p;
}

TEST(ProfileFile, ContextRowsComeLastAndOlderReadersSeeTheRestUnchanged) {
    const std::u16string text = FormatProfileText(SampleWithContextRows());
    EXPECT_EQ(text, std::u16string(kSampleText) + u"[Context]\r\n-бв\tе -> ye\r\n+\ta -> b -> <- x\r\n");
    core::Profile back;
    EXPECT_EQ(ReadProfileText(text, back), ProfilePart::None);
    EXPECT_EQ(back, SampleWithContextRows());
    // What a reader without context rows takes from the file: the sample profile itself.
    back.contextRows.clear();
    EXPECT_EQ(back, SampleProfile());

    // Context rows are part of the translation table: without a table they are not read.
    core::Profile noTable;
    const std::u16string withoutTable = u"[Lang]\r\nLangTop=a\r\n[Context]\r\n-\tе -> ye\r\n";
    EXPECT_EQ(ReadProfileText(withoutTable, noTable),
              ProfilePart::Translation | ProfilePart::IgnoreMarkers | ProfilePart::IgnoreText);
    EXPECT_TRUE(noTable.contextRows.empty());
    EXPECT_EQ(ParseContextLine(u"*бв\tе -> ye"), std::nullopt);
    EXPECT_EQ(ParseContextLine(u"-бв е -> ye"), std::nullopt);
    EXPECT_EQ(ParseContextLine(u"-бв\tе ye"), std::nullopt);
}

TEST(ProfileRegistry, ContextRowsHaveTheirOwnSubkeyOnlyWhenThereAreAny) {
    RegistryFixture f;
    ASSERT_TRUE(WriteProfileRegistry(*f.store, f.app, "Sample", SampleWithContextRows()));
    const auto key = *f.store->OpenKey(f.app, "Sample");
    EXPECT_EQ(f.store->GetBinary(*f.store->OpenKey(key, "Context"), "0"), Utf16(u"-бв\tе -> ye"));
    core::Profile back;
    EXPECT_EQ(ReadProfileRegistry(*f.store, f.app, "Sample", back), ProfilePart::None);
    EXPECT_EQ(back, SampleWithContextRows());
    // Saving the slot without them leaves no trace.
    ASSERT_TRUE(WriteProfileRegistry(*f.store, f.app, "Sample", SampleProfile()));
    EXPECT_EQ(f.store->SubkeyNames(key), (std::vector<std::string>{"Ignore", "IgnoreText", "Lang", "Translation"}));
}

TEST(ProfileLines, SeparatorsDecideTheDirections) {
    EXPECT_EQ(ParsePairLine(u"a -> <- b"), (core::TranslationPair{u"a", u"b", 3}));
    EXPECT_EQ(ParsePairLine(u"a <- b"), (core::TranslationPair{u"a", u"b", 2}));
    EXPECT_EQ(ParsePairLine(u"a -> b"), (core::TranslationPair{u"a", u"b", 1}));
    EXPECT_EQ(ParsePairLine(u" -> "), (core::TranslationPair{u"", u"", 1}));
    EXPECT_FALSE(ParsePairLine(u"ab"));
    EXPECT_FALSE(ParsePairLine(u"a->b"));
    // A top holding " <- " written with " -> " splits at the " <- ".
    const core::TranslationPair tricky{u"x <- y", u"z", 1};
    EXPECT_EQ(FormatPairLine(tricky), u"x <- y -> z");
    EXPECT_EQ(ParsePairLine(FormatPairLine(tricky)), (core::TranslationPair{u"x", u"y -> z", 2}));
    // directions 0: the two strings side by side, skipped when read.
    EXPECT_EQ(FormatPairLine({u"a", u"b", 0}), u"ab");
    EXPECT_EQ(ParseIgnoreTextLine(u"abc <- anything"), (core::IgnoreTextEntry{u"abc", 2}));
    EXPECT_EQ(FormatIgnoreTextLine({u"abc", 1}), u"abc -> ");
}

TEST(ProfileText, ReaderEdgeCases) {
    struct Case {
        const char* name;
        std::u16string text;
        ProfileParts unread;
        std::size_t rows;
    };
    const std::u16string sample(kSampleText);
    const Case cases[] = {
        {"sample", sample, ProfilePart::None, 3},
        {"empty lists",
         u"[Lang]\r\nLangTop=a\r\n[Translation]\r\n[Ignore]\r\nBeginTop=\r\nEndTop=\r\nBeginBottom=\r\n"
         u"EndBottom=\r\n[IgnoreText]\r\n",
         ProfilePart::Translation | ProfilePart::IgnoreText, 0},
        {"pair of directions 0", u"[Translation]\r\nab\r\n", ProfilePart::All, 0},
        {"a pair line like a header ends the section", u"[Translation]\r\na -> b\r\n[x] -> y\r\nc -> d\r\n",
         ProfilePart::All & ~ProfilePart::Translation, 1},
        {"LF only", u"[Lang]\nLangTop=a\n[Translation]\na -> b\n[Ignore]\nBeginTop=*\n[IgnoreText]\nx -> \n",
         ProfilePart::Translation | ProfilePart::IgnoreMarkers | ProfilePart::IgnoreText, 0},
        {"no CR LF at the end", u"[Translation]\r\na -> b\r\nc -> d", ProfilePart::All & ~ProfilePart::Translation, 1},
        {"header last", u"[Translation]", ProfilePart::All, 0},
        {"header mid-line", u"x[Translation]\r\na -> b\r\n", ProfilePart::All & ~ProfilePart::Translation, 1},
        {"sections in any order", u"[IgnoreText]\r\nq -> \r\n[Translation]\r\na -> b\r\n[Lang]\r\n",
         ProfilePart::IgnoreMarkers, 1},
        {"three markers", u"[Ignore]\r\nBeginTop=1\r\nEndTop=2\r\nBeginBottom=3\r\n", ProfilePart::All, 0},
        {"NUL ends the text", std::u16string(u"[Translation]\r\na -> b\r\n\0c -> d\r\n", 24),
         ProfilePart::All & ~ProfilePart::Translation, 1},
    };
    for (const auto& c : cases) {
        core::Profile p;
        EXPECT_EQ(ReadProfileText(c.text, p), c.unread) << c.name;
        EXPECT_EQ(p.translation.size(), c.rows) << c.name;
    }
    core::Profile markers;
    ReadProfileText(u"[Ignore]\r\nBeginTop=<=\r\nEndTop=>\r\nBeginBottom=\r\nEndBottom=**\r\nJunk\r\n", markers);
    EXPECT_EQ(markers.markers[core::BeginTop], u"<=");
    EXPECT_EQ(markers.markers[core::BeginBottom], u"");
}

TEST(ProfileFile, EmptyListsDoNotSurviveASaveAndLoad) {
    TempDir dir;
    core::Profile p = SampleProfile();
    p.translation.clear();
    p.ignoreText.clear();
    WriteProfileFile(dir.Path(), "GOST", p);
    core::Profile back;
    const ProfileParts unread = ReadProfileFile(dir.Path(), "GOST", back);
    EXPECT_EQ(unread, ProfilePart::Translation | ProfilePart::IgnoreText);
    RepairProfile(2, unread, back);
    EXPECT_EQ(back.translation, core::BuiltinProfile(2).translation);
    EXPECT_TRUE(back.ignoreText.empty());
    EXPECT_EQ(back.LangTop, "Translit");
}

TEST(ProfileFile, InvalidNamesAreNeverFilesHere) {
    TempDir dir;
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", "../escape", std::string(252, 'x')}) {
        EXPECT_FALSE(IsValidProfileFileName(name)) << name;
        EXPECT_FALSE(WriteProfileFile(dir.Path(), name, SampleProfile())) << name;
        core::Profile p;
        EXPECT_EQ(ReadProfileFile(dir.Path(), name, p), ProfilePart::All);
    }
    EXPECT_TRUE(IsValidProfileFileName(std::string(251, 'x')));
    EXPECT_TRUE(IsValidProfileFileName("My profile: \\ <1>"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path().parent_path() / "escape.ini"));
    for (const std::string& name : std::vector<std::string>{"", "a\\b", std::string(256, 'x')})
        EXPECT_FALSE(IsValidProfileKeyName(name)) << name;
    EXPECT_TRUE(IsValidProfileKeyName(std::string(255, 'x')));
    EXPECT_TRUE(IsValidProfileKeyName("a/b"));
}

TEST(ProfileExport, EachBuiltInProfileGivesTheExactFileBytes) {
    TempDir dir;
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        const core::Profile& builtin = core::BuiltinProfile(slot);
        // The file form, built here line by line without the library's formatter.
        std::u16string expected = u"[Lang]\r\nLangTop=" + core::Utf8ToUtf16(builtin.LangTop) + u"\r\nLangBottom=" +
                                  core::Utf8ToUtf16(builtin.LangBottom) + u"\r\n[Translation]\r\n";
        for (const auto& row : builtin.translation) {
            const std::u16string_view sep = row.directions == 3 ? u" -> <- " : row.directions == 1 ? u" -> " : u" <- ";
            expected += row.top + std::u16string(sep) + row.bottom + u"\r\n";
        }
        expected += u"[Ignore]\r\nBeginTop=**\r\nEndTop=**\r\nBeginBottom=**\r\nEndBottom=**\r\n[IgnoreText]\r\n";
        const auto path = dir / ("export" + std::to_string(slot));
        ASSERT_EQ(ExportProfile(builtin, path, true), ExportResult::Done);
        EXPECT_EQ(ReadBytes(path), UnicodeFile(expected)) << slot;
        core::Profile imported;
        EXPECT_EQ(ImportProfile(path.string(), slot, imported), ImportResult::CannotImport) << "no .ini: " << slot;
        std::filesystem::rename(path, path.string() + ".ini");
        // Slots 8 and 9 have no rows: an empty table is unread and comes from the target slot.
        ASSERT_EQ(ImportProfile(path.string() + ".ini", slot < 8 ? 9 - slot : 17 - slot, imported), ImportResult::Done);
        EXPECT_EQ(imported, builtin) << slot;
    }
}

TEST(ProfileExport, AnsiFormUsesTheLegacyCodePage) {
    TempDir dir;
    const core::Profile standard = core::BuiltinProfile(0);
    const auto path = dir / "standard.ini";
    ASSERT_EQ(ExportProfile(standard, path, false, "CP1251"), ExportResult::Done);
    const std::string bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.starts_with("[Lang]\r\nLangTop=Translit\r\n"));
    EXPECT_NE(bytes.find("a -> <- \xE0\r\n"), std::string::npos); // а in CP1251
    core::Profile back;
    ASSERT_EQ(ImportProfile(path.string(), 0, back, "CP1251"), ImportResult::Done);
    EXPECT_EQ(back, standard);

    // A character the code page cannot hold becomes "?".
    core::Profile hebrew = core::BuiltinProfile(7);
    ASSERT_EQ(ExportProfile(hebrew, path, false, "CP1251"), ExportResult::Done);
    EXPECT_NE(ReadBytes(path).find("? -> <- \xE0\r\n"), std::string::npos);
    // Valid UTF-8 without a mark reads as UTF-8, whatever the code page.
    dir.Write("utf8.ini", "[Translation]\r\nж -> <- zh\r\n");
    core::Profile utf8;
    EXPECT_EQ(ReadProfileFileAt(dir / "utf8.ini", utf8, "CP1251"), ProfilePart::All & ~ProfilePart::Translation);
    EXPECT_EQ(utf8.translation[0].top, u"ж");
    EXPECT_EQ(ExportProfile(standard, dir / "no" / "such" / "folder", true), ExportResult::NotCreated);
}

// An export to a device or a pipe (say /dev/full, or a FIFO another program reads) used to
// rename a regular file over the node, taking it away from the system.
TEST(ProfileExport, LeavesADeviceOrAPipeInPlace) {
    TempDir dir;
    const auto fifo = dir / "pipe.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ExportProfile(core::BuiltinProfile(0), fifo, true), ExportResult::NotCreated);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    std::filesystem::create_symlink(fifo, dir / "to-pipe.ini");
    EXPECT_EQ(ExportProfile(core::BuiltinProfile(0), dir / "to-pipe.ini", true), ExportResult::NotCreated);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(ExportProfile(core::BuiltinProfile(0), dir.Path(), true), ExportResult::NotCreated);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "no temporary left behind";
}

// The running program holds its settings store open: a profile written in its place would
// be lost at the next save, and the store with it.
TEST(ProfileExport, NeverReplacesTheSettingsStore) {
    TempDir dir;
    dir.Write("registry.db", "store");
    dir.Write("registry.db-journal", "journal");
    std::filesystem::create_symlink("registry.db", dir / "to-store.ini");
    const char* saved = std::getenv("ZELVANO_REGISTRY");
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("ZELVANO_REGISTRY", (dir / "registry.db").c_str(), 1);
    for (const char* name : {"registry.db", "registry.db-journal", "to-store.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ExportProfile(core::BuiltinProfile(0), dir / name, true), ExportResult::CannotExport);
    }
    EXPECT_EQ(ExportProfile(core::BuiltinProfile(0), dir / "elsewhere.ini", true), ExportResult::Done);
    if (saved != nullptr)
        ::setenv("ZELVANO_REGISTRY", savedValue.c_str(), 1);
    else
        ::unsetenv("ZELVANO_REGISTRY");
    EXPECT_EQ(ReadBytes(dir / "registry.db"), "store");
    EXPECT_EQ(ReadBytes(dir / "registry.db-journal"), "journal");
}

// An export to a symbolic link used to replace the link with a file of its own.
TEST(ProfileExport, ThroughASymbolicLinkWritesTheFileItPointsTo) {
    TempDir dir;
    const core::Profile standard = core::BuiltinProfile(0);
    std::filesystem::create_directory(dir / "real");
    dir.Write("real/profile.ini", "old");
    std::filesystem::create_symlink("real/profile.ini", dir / "link.ini");
    std::filesystem::create_symlink("link.ini", dir / "chain.ini");
    std::filesystem::create_symlink(dir / "real" / "new.ini", dir / "dangling.ini");
    std::filesystem::create_symlink("loop.ini", dir / "loop.ini");
    ASSERT_EQ(ExportProfile(standard, dir / "chain.ini", true), ExportResult::Done);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "chain.ini"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
    core::Profile back;
    ASSERT_EQ(ImportProfile((dir / "real" / "profile.ini").string(), 0, back), ImportResult::Done);
    EXPECT_EQ(back, standard);
    ASSERT_EQ(ExportProfile(standard, dir / "dangling.ini", true), ExportResult::Done);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.ini"));
    EXPECT_EQ(ReadBytes(dir / "real" / "new.ini"), ReadBytes(dir / "real" / "profile.ini"));
    EXPECT_EQ(ExportProfile(standard, dir / "loop.ini", true), ExportResult::NotCreated);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop.ini"));
}

TEST(ProfileImport, PathEndingsAndWhatCannotBeImported) {
    TempDir dir;
    const std::string text = UnicodeFile(u"[Translation]\r\nq -> <- й\r\n");
    dir.Write("mine.ini", text);
    core::Profile target = core::BuiltinProfile(4);
    EXPECT_EQ(ImportProfile((dir / "mine.ini").string(), 4, target), ImportResult::Done);
    EXPECT_EQ(target.translation, (std::vector<core::TranslationPair>{{u"q", u"й", 3}}));
    EXPECT_EQ(target.LangTop, "QWERTY"); // the other parts come back as the slot's built-in ones
    EXPECT_EQ(target.markers, core::BuiltinProfile(4).markers);

    core::Profile viaStem;
    EXPECT_EQ(ImportProfile((dir / "mine").string(), 0, viaStem), ImportResult::Done);
    EXPECT_EQ(viaStem.translation.size(), 1u);

    dir.Write("upper.INI", text);
    core::Profile unchanged = core::BuiltinProfile(1);
    EXPECT_EQ(ImportProfile((dir / "upper.INI").string(), 1, unchanged), ImportResult::CannotImport);
    EXPECT_EQ(unchanged, core::BuiltinProfile(1));
    dir.Write("upper.INI.ini", text);
    EXPECT_EQ(ImportProfile((dir / "upper.INI").string(), 1, unchanged), ImportResult::Done);

    dir.Write("empty.ini", "");
    dir.Write("nothing.ini", UnicodeFile(u"no sections at all\r\n"));
    dir.Write("lone-mark.ini", "\xFF\xFE");
    for (const char* name : {"empty.ini", "nothing.ini", "lone-mark.ini", "missing.ini"}) {
        core::Profile p = core::BuiltinProfile(3);
        EXPECT_EQ(ImportProfile((dir / name).string(), 3, p), ImportResult::CannotImport) << name;
        EXPECT_EQ(p, core::BuiltinProfile(3));
    }
    std::filesystem::create_directory(dir / "folder.ini");
    core::Profile p;
    EXPECT_EQ(ImportProfile((dir / "folder.ini").string(), 3, p), ImportResult::CannotImport);
}

TEST(ProfileFile, DecodingOfTheFileBytes) {
    EXPECT_EQ(DecodeProfileFile(std::string("\xFF\xFE"
                                            "a\0b\0c",
                                            7)),
              u"ab"); // odd last byte dropped
    EXPECT_EQ(DecodeProfileFile(std::string("\xFF\xFE"
                                            "a\0\0\0b\0",
                                            8)),
              u"a");
    EXPECT_EQ(DecodeProfileFile("\xFF\xFE"), u"");
    EXPECT_EQ(DecodeProfileFile("\xE0\xE1", "CP1251"), u"аб");
    EXPECT_EQ(DecodeProfileFile("\xD0\xB0", "CP1251"), u"а"); // valid UTF-8
    EXPECT_EQ(DecodeProfileFile(std::string("ab\0cd", 5), "CP1251"), u"ab");
}

} // namespace
} // namespace zelvano::storage
