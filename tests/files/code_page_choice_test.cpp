// SPDX-License-Identifier: GPL-3.0-or-later
// Which code page a file's 8-bit contents and tags are read and written in: told from the
// text of each file (all its tags together), the locale's when it cannot be told, the given
// one when detection is off; never a rewrite the code page cannot hold.
#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/core/unicode.h"
#include "zelvano/files/id3v1_tag.h"
#include "zelvano/platform/legacy_codepage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zelvano::files {
namespace {

using testing::TempTree;
using testing::Translate;

const std::u16string kRussian =
    u"Вечером мы долго сидели у окна и говорили о том, что будет завтра. Дождь шумел за стеной, "
    u"а в комнате было тихо и тепло. Мать принесла чай, отец читал газету и молчал.";

std::string Encode(std::u16string_view text, const std::string& codePage) {
    auto codec = platform::LegacyCodec::Open(codePage);
    EXPECT_TRUE(codec.has_value()) << codePage;
    return codec ? codec->EncodeAll(text) : std::string();
}

std::u16string Converted(std::u16string_view text, const core::Profile& profile, core::Direction direction) {
    core::ConversionStream stream(profile, direction, core::ConversionSwitches{});
    std::u16string out;
    stream.Feed(text, out);
    stream.Finish(out);
    return out;
}

// A user with an English locale: CP1252 is the code page when nothing else can be told.
FileTranslationSettings EnglishLocale() {
    FileTranslationSettings settings = testing::TestSettings();
    settings.legacyCodePage = "CP1252";
    return settings;
}

TEST(CodePageChoice, EachFileIsReadAndWrittenInItsOwnCodePage) {
    struct Case {
        const char* label;
        std::u16string text;
        std::string codePage;       // the file's
        std::string localeCodePage; // the run's fallback
    };
    const Case cases[] = {
        {"CP1251", kRussian, "CP1251", "CP1252"},
        {"KOI8-R", kRussian, "KOI8-R", "CP1252"},
        {"CP866", kRussian, "CP866", "CP1252"},
        {"ISO-8859-5", kRussian, "ISO-8859-5", "CP1252"},
        {"KOI8-R under a Russian locale", kRussian, "KOI8-R", "CP1251"},
        // Too short to tell: the locale's code page.
        {"short, the locale's", u"мама", "CP1251", "CP1251"},
    };
    // One folder holding them all: each file in its own code page in one run.
    TempTree tree;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        tree.Write("f" + std::to_string(i) + ".txt", Encode(cases[i].text, cases[i].codePage));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        const std::string name = "f" + std::to_string(i) + ".txt";
        FileTranslationRequest request;
        request.path = tree.Path(name);
        request.entry = true;
        request.direction = core::Direction::BottomToTop;
        FileTranslationSettings settings = EnglishLocale();
        settings.legacyCodePage = c.localeCodePage;

        const auto dry = Translate(request, settings, true);
        ASSERT_EQ(dry.changes.size(), 1u);
        EXPECT_EQ(dry.changes[0].codePage, c.codePage);
        EXPECT_TRUE(dry.failures.empty());

        const auto outcome = Translate(request, settings);
        ASSERT_EQ(outcome.changes.size(), 1u);
        EXPECT_EQ(outcome.changes[0].codePage, c.codePage);
        EXPECT_EQ(tree.Read(name),
                  Encode(Converted(c.text, testing::TestProfile(), core::Direction::BottomToTop), c.codePage));
    }
}

TEST(CodePageChoice, AGivenCodePageOverridesDetection) {
    TempTree tree;
    const std::string bytes = Encode(kRussian, "CP1251");
    tree.Write("f.txt", bytes);
    FileTranslationRequest request;
    request.path = tree.Path("f.txt");
    request.entry = true;
    request.direction = core::Direction::BottomToTop;
    FileTranslationSettings settings = EnglishLocale();
    settings.detectCodePage = false; // read as CP1252: no Cyrillic letter to convert
    const auto outcome = Translate(request, settings);
    EXPECT_TRUE(outcome.changes.empty());
    EXPECT_EQ(tree.Read("f.txt"), bytes);

    settings.legacyCodePage = "CP1251";
    const auto forced = Translate(request, settings);
    ASSERT_EQ(forced.changes.size(), 1u);
    EXPECT_EQ(forced.changes[0].codePage, "CP1251");
}

TEST(CodePageChoice, AFileWhoseCodePageCannotHoldTheNewTextIsListedAndKept) {
    // "i" becomes the Ukrainian і, which KOI8-R and CP866 lack and KOI8-U and CP1251 hold.
    core::Profile profile = testing::TestProfile();
    profile.translation.push_back({u"i", u"і", core::kBothDirections});
    core::ProfileSet profiles;
    profiles.profiles[0] = profile;
    const std::u16string text = kRussian + u" Slovo mir i vse.";
    struct Case {
        std::string codePage;
        bool holds;
    };
    for (const Case& c : {Case{"KOI8-R", false}, Case{"CP866", false}, Case{"KOI8-U", true}, Case{"CP1251", true}}) {
        SCOPED_TRACE(c.codePage);
        TempTree tree;
        const std::string bytes = Encode(text, c.codePage);
        tree.Write("f.txt", bytes);
        FileTranslationRequest request;
        request.path = tree.Path("f.txt");
        request.entry = true;
        FileTranslationSettings settings = EnglishLocale();
        settings.profiles = &profiles;
        // The Ukrainian letter tells KOI8-U from KOI8-R only once it is there; the text is
        // Russian, so KOI8-U text reads as KOI8-R: say which page it is.
        if (c.codePage == "KOI8-U") {
            settings.detectCodePage = false;
            settings.legacyCodePage = "KOI8-U";
        }
        for (const bool dryRun : {true, false}) {
            const auto outcome = Translate(request, settings, dryRun);
            if (c.holds) {
                EXPECT_EQ(outcome.changes.size(), 1u);
                EXPECT_TRUE(outcome.failures.empty());
            } else {
                EXPECT_TRUE(outcome.changes.empty());
                ASSERT_EQ(outcome.failures.size(), 1u);
                EXPECT_NE(outcome.failures[0].reason.find(c.codePage + ", the file's code page, cannot hold"),
                          std::string::npos)
                    << outcome.failures[0].reason;
                EXPECT_EQ(tree.Read("f.txt"), bytes);
            }
        }
        if (c.holds) {
            EXPECT_EQ(tree.Read("f.txt"), Encode(Converted(text, profile, core::Direction::TopToBottom), c.codePage));
        }
    }
}

// ID3 helpers: a version 2.3 tag of Latin-1 text frames, and an ID3v1 block.
std::string BigEndian(std::size_t size) {
    return {static_cast<char>(size >> 24), static_cast<char>(size >> 16 & 0xFF), static_cast<char>(size >> 8 & 0xFF),
            static_cast<char>(size & 0xFF)};
}

std::string TextFrame(const std::string& id, const std::string& text) {
    return id + BigEndian(text.size() + 1) + std::string(2, '\0') + '\0' + text;
}

std::string Id3v2Tag(const std::string& frames) {
    const std::size_t size = frames.size();
    return std::string("ID3\x03\x00\x00", 6) +
           std::string{static_cast<char>(size >> 21 & 0x7F), static_cast<char>(size >> 14 & 0x7F),
                       static_cast<char>(size >> 7 & 0x7F), static_cast<char>(size & 0x7F)} +
           frames;
}

std::string Id3v1Block(const std::string& title, const std::string& artist, const std::string& album) {
    std::string block(kId3v1TagSize, '\0');
    std::memcpy(block.data(), "TAG", 3);
    std::memcpy(block.data() + 3, title.data(), std::min<std::size_t>(title.size(), 30));
    std::memcpy(block.data() + 33, artist.data(), std::min<std::size_t>(artist.size(), 30));
    std::memcpy(block.data() + 63, album.data(), std::min<std::size_t>(album.size(), 30));
    return block;
}

std::string Utf16LeWithMark(std::u16string_view text) {
    return testing::Utf16Le(text);
}

TEST(CodePageChoice, TagsAreToldFromAllTheFilesTagTextTogether) {
    const std::u16string title = u"Звезда по имени Солнце";
    const std::u16string artist = u"Кино";
    const std::u16string album = u"Группа крови";
    for (const std::string codePage : {"CP1251", "KOI8-R"}) {
        SCOPED_TRACE(codePage);
        TempTree tree;
        const std::string audio(600, '\x55');
        const std::string v2 =
            Id3v2Tag(TextFrame("TIT2", Encode(title, codePage)) + TextFrame("TPE1", Encode(artist, codePage)) +
                     TextFrame("TALB", Encode(album, codePage)));
        const std::string v1 = Id3v1Block(Encode(title, codePage), Encode(artist, codePage), Encode(album, codePage));
        tree.Write("song.mp3", v2 + audio + v1);
        FileTranslationRequest request;
        request.path = tree.Path("song.mp3");
        request.mp3TagV1 = true;
        request.mp3TagV2 = true;
        request.direction = core::Direction::BottomToTop;
        const auto outcome = Translate(request, EnglishLocale());
        ASSERT_EQ(outcome.changes.size(), 1u);
        EXPECT_EQ(outcome.changes[0].codePage, codePage);
        EXPECT_TRUE(outcome.failures.empty());

        const std::string after = tree.Read("song.mp3");
        const core::Profile profile = testing::TestProfile();
        // ID3v2 frames become Unicode; the ID3v1 block stays in the code page it was in.
        EXPECT_NE(after.find(Utf16LeWithMark(Converted(title, profile, core::Direction::BottomToTop))),
                  std::string::npos);
        EXPECT_NE(after.find(Utf16LeWithMark(Converted(album, profile, core::Direction::BottomToTop))),
                  std::string::npos);
        const std::string newV1 = after.substr(after.size() - kId3v1TagSize);
        EXPECT_EQ(newV1.substr(3, 30).substr(0, title.size()),
                  Encode(Converted(title, profile, core::Direction::BottomToTop), codePage).substr(0, title.size()));
    }
}

} // namespace
} // namespace zelvano::files
