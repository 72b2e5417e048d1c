// SPDX-License-Identifier: GPL-3.0-or-later
// ID3v1 tags: the byte layout of each field, cuts at 30 bytes, the choice between the
// content step and the tag step, and the switches tags are converted with.
#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/files/id3v1_tag.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zelvano::files {
namespace {

using testing::TempTree;
using testing::TestProfile;
using testing::Translate;

Id3v1Tag MakeTag(std::string_view title, std::string_view artist = "", std::string_view album = "",
                 std::string_view comment = "") {
    Id3v1Tag tag{};
    std::memcpy(tag.data(), "TAG", 3);
    std::memcpy(tag.data() + 3, title.data(), title.size());
    std::memcpy(tag.data() + 33, artist.data(), artist.size());
    std::memcpy(tag.data() + 63, album.data(), album.size());
    std::memcpy(tag.data() + 93, "2001", 4);
    std::memcpy(tag.data() + 97, comment.data(), comment.size());
    tag[127] = 17;
    return tag;
}

std::string Field(const Id3v1Tag& tag, std::size_t offset, std::size_t size = 30) {
    return std::string(reinterpret_cast<const char*>(tag.data() + offset), size);
}

class Id3v1TagTest : public ::testing::Test {
protected:
    bool Run(Id3v1Tag& tag, core::Direction direction) {
        core::ConversionStream stream(profile_, direction, core::ConversionSwitches{});
        return ConvertId3v1Tag(tag, stream, *legacy_);
    }
    core::Profile profile_ = TestProfile();
    std::optional<platform::LegacyCodec> legacy_ = platform::LegacyCodec::Open("CP1251");
};

TEST_F(Id3v1TagTest, FieldsAreConvertedEachByItself) {
    // CP1251 text (not UTF-8): "д" is one byte, so 30 characters fill the title exactly.
    const std::string thirtyD(30, '\xE4');
    Id3v1Tag tag = MakeTag(thirtyD, std::string_view("\xEC\xE0\xEC\xE0\0old", 8), "\xF2\xE0\xEC", "\xE4\xEE\xEC");
    const Id3v1Tag before = tag;
    ASSERT_TRUE(Run(tag, core::Direction::BottomToTop));
    EXPECT_EQ(Field(tag, 3), std::string(30, 'd')) << "30 bytes, no terminator, the artist not read";
    EXPECT_EQ(Field(tag, 33, 5), std::string("mama\0", 5));
    EXPECT_EQ(Field(tag, 63, 4), std::string("tam\0", 4));
    EXPECT_EQ(Field(tag, 97, 4), std::string("dom\0", 4));
    EXPECT_EQ(Field(tag, 0, 3), "TAG");
    EXPECT_EQ(Field(tag, 93, 4), "2001");
    EXPECT_EQ(tag[127], 17);
    EXPECT_EQ(Field(tag, 38, 25), Field(before, 38, 25)) << "bytes after the terminator keep their values";
}

TEST_F(Id3v1TagTest, LongerTextIsCutShorterTextKeepsTheOldTail) {
    // "ш" x 20 becomes "sh" x 20: 40 characters, cut to 30 with no terminator.
    Id3v1Tag grown = MakeTag(std::string(20, '\xF8'));
    Run(grown, core::Direction::BottomToTop);
    EXPECT_EQ(Field(grown, 3), std::string(30, 's').replace(1, 29, "hshshshshshshshshshshshshshshs").substr(0, 30));

    // "shsh" + "д" (CP1251) becomes "шш" + "д": three bytes and a NUL; byte 4 keeps "д"
    // (0xE4), and the old NUL and "xyz" stay.
    Id3v1Tag shrunk = MakeTag(std::string_view("shsh\xE4\0xyz", 9));
    Run(shrunk, core::Direction::TopToBottom);
    EXPECT_EQ(Field(shrunk, 3, 9), std::string("\xF8\xF8\xE4\0\xE4\0xyz", 9));
}

TEST_F(Id3v1TagTest, Utf8TextIsCutOnACharacterBoundary) {
    // "z" and fifteen "д" need 31 bytes in UTF-8: fourteen fit, then a NUL.
    Id3v1Tag tag = MakeTag("z" + std::string(15, 'd'), "dom");
    Run(tag, core::Direction::TopToBottom);
    std::string expected = "z";
    for (int i = 0; i < 14; ++i)
        expected += "д";
    expected += '\0';
    EXPECT_EQ(Field(tag, 3), expected);
    EXPECT_EQ(Field(tag, 33, 7), std::string("дом\0", 7));
}

TEST_F(Id3v1TagTest, MultiByteCodePageIsCutOnACharacterBoundary) {
    // CP932: "あ" and "д" take two bytes each. "z", "あ" and fourteen "д" need 31 bytes; the
    // last "д" does not fit and is not cut in half.
    auto cp932 = platform::LegacyCodec::Open("CP932");
    ASSERT_TRUE(cp932);
    Id3v1Tag tag = MakeTag("z\x82\xA0" + std::string(14, 'd'));
    core::ConversionStream stream(profile_, core::Direction::TopToBottom, core::ConversionSwitches{});
    ASSERT_TRUE(ConvertId3v1Tag(tag, stream, *cp932));
    std::string expected = "z\x82\xA0";
    for (int i = 0; i < 13; ++i)
        expected += "\x84\x74";
    expected += '\0';
    EXPECT_EQ(Field(tag, 3), expected);
}

TEST_F(Id3v1TagTest, NoTagEmptyFieldsAndTrackNumber) {
    Id3v1Tag lower = MakeTag("dom");
    lower[0] = 't', lower[1] = 'a', lower[2] = 'g';
    const Id3v1Tag lowerBefore = lower;
    EXPECT_FALSE(Run(lower, core::Direction::TopToBottom));
    EXPECT_EQ(lower, lowerBefore);

    Id3v1Tag empty = MakeTag("", "", "", "");
    empty[4] = 'd'; // after the title's NUL
    const Id3v1Tag emptyBefore = empty;
    EXPECT_FALSE(Run(empty, core::Direction::TopToBottom));
    EXPECT_EQ(empty, emptyBefore);

    // ID3v1.1: a zero at byte 28 of the comment and a track number at byte 29.
    Id3v1Tag track = MakeTag("", "", "", std::string(28, 'd'));
    track[97 + 29] = 7;
    Run(track, core::Direction::TopToBottom);
    std::string expected;
    for (int i = 0; i < 14; ++i)
        expected += "д";
    EXPECT_EQ(Field(track, 97, 28), expected);
    EXPECT_EQ(track[97 + 28], 0);
    EXPECT_EQ(track[97 + 29], 7);
}

TEST(FileStepChoice, ContentUnlessAnMp3TagOptionClaimsTheMp3File) {
    struct Case {
        bool entry, v1, v2;
        const char* name;
        FileStep step;
    };
    const Case cases[] = {
        {true, false, false, "song.mp3", FileStep::Content}, {true, true, false, "song.MP3", FileStep::Tag},
        {true, true, false, "notes.txt", FileStep::Content}, {true, false, true, "song.Mp3", FileStep::None},
        {false, true, false, "notes.txt", FileStep::Tag},    {false, false, true, "song.mp3", FileStep::None},
        {false, false, false, "song.mp3", FileStep::None},   {true, true, false, "mp3", FileStep::Content},
    };
    for (const auto& c : cases) {
        FileTranslationRequest request;
        request.entry = c.entry;
        request.mp3TagV1 = c.v1;
        request.mp3TagV2 = c.v2;
        EXPECT_EQ(ChooseFileStep(request, c.name), c.step) << c.name << c.entry << c.v1 << c.v2;
    }
}

std::string TaggedFile(std::string_view audio, std::string_view title) {
    const Id3v1Tag tag = MakeTag(title);
    return std::string(audio) + std::string(reinterpret_cast<const char*>(tag.data()), tag.size());
}

TEST(TagStep, Mp3GetsItsTagOtherFilesTheirContent) {
    TempTree tree;
    tree.Write("f/song.MP3", TaggedFile("dom audio", "dom"));
    tree.Write("f/notes.txt", "dom");
    tree.Write("f/data.bin", TaggedFile("dom", "mama"));
    tree.Write("f/short.bin", "TAGdom");
    FileTranslationRequest both;
    both.path = tree.Path("f");
    both.allFiles = both.entry = both.mp3TagV1 = true;
    Translate(both);
    EXPECT_EQ(tree.Read("f/song.MP3"), TaggedFile("dom audio", "дом"));
    EXPECT_EQ(tree.Read("f/notes.txt"), "дом");

    TempTree second;
    second.Write("f/notes.txt", "dom");
    second.Write("f/data.bin", TaggedFile("dom", "mama"));
    second.Write("f/short.bin", "TAGdom");
    FileTranslationRequest tagsOnly;
    tagsOnly.path = second.Path("f");
    tagsOnly.allFiles = tagsOnly.mp3TagV1 = true;
    Translate(tagsOnly);
    EXPECT_EQ(second.Read("f/notes.txt"), "dom");
    EXPECT_EQ(second.Read("f/data.bin"), TaggedFile("dom", "мама")) << "any file that ends in a tag";
    EXPECT_EQ(second.Read("f/short.bin"), "TAGdom") << "shorter than a tag";
}

TEST(TagStep, TagsUseTheIgnoreSwitchNamesAndContentsUseIgnore) {
    for (const bool ignoreSwitch : {false, true}) {
        SCOPED_TRACE(ignoreSwitch);
        TempTree tree;
        tree.Write("a**d**.mp3", TaggedFile("", "a**d**"));
        auto settings = testing::TestSettings();
        settings.switches.useIgnore = ignoreSwitch;
        FileTranslationRequest request;
        request.path = tree.Path("a**d**.mp3");
        request.name = request.mp3TagV1 = true;
        request.applyIgnore = !ignoreSwitch;
        Translate(request, settings);
        const std::string name = ignoreSwitch ? "а**д**.mp3" : "аd.mp3";
        ASSERT_TRUE(tree.Exists(name));
        const std::string title = ignoreSwitch ? std::string("аd\0", 4) : std::string("а**д**\0", 10);
        EXPECT_EQ(tree.Read(name).substr(3, title.size()), title);
    }
}

} // namespace
} // namespace zelvano::files
