// SPDX-License-Identifier: GPL-3.0-or-later
// ID3v2 tags written by real taggers (id3v2: version 2.3 with Latin-1 frames; eyeD3:
// version 2.4 in UTF-8), converted, and read back: version 2.3 by both tools, version 2.4 by
// eyeD3 (id3v2 reads no 2.4 tags). The audio after the tag keeps every byte.

#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/files/id3v2_tag.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace zelvano::files::testing {
namespace {

using namespace std::string_literals;

// Ten silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz): enough for taggers to take
// the file for an MP3.
std::string SilentAudio() {
    std::string frame("\xFF\xFB\x90\x64", 4);
    frame.resize(417, '\0');
    std::string audio;
    for (int i = 0; i < 10; ++i)
        audio += frame;
    return audio;
}

bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command in a UTF-8 locale and returns its standard output.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(("LC_ALL=C.UTF-8 " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

int Shell(const std::string& command) {
    return std::system(("LC_ALL=C.UTF-8 " + command + " >/dev/null 2>&1").c_str());
}

std::string AudioAfterTag(const std::string& file) {
    return file.substr(Id3v2TagSize(file.substr(0, kId3v2HeaderSize)));
}

class Id3v2Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("id3v2") || !HaveTool("eyeD3"))
            GTEST_SKIP() << "id3v2 or eyeD3 is not installed";
        tree_.Write("music/v23.mp3", SilentAudio());
        tree_.Write("music/v24.mp3", SilentAudio());
        tree_.Write("music/keep.mp3", SilentAudio());
        // Latin-1 frames holding CP1251 bytes ("Привет" and "мат"), as old Windows taggers wrote.
        ASSERT_EQ(Shell("id3v2 --id3v2-only -t 'dom tom' -a \"$(printf '\\317\\360\\350\\342\\345\\362')\" -A shtat "
                        "-c \"$(printf '\\354\\340\\362')\" "
                        "-T 7 '" +
                        tree_.Path("music/v23.mp3") + "'"),
                  0);
        ASSERT_EQ(Shell("eyeD3 --to-v2.4 -t 'mat' -a 'Мир' -A 'dom' -c 'tom' --user-text-frame 'NOTE:shtat' -n 3 '" +
                        tree_.Path("music/v24.mp3") + "'"),
                  0);
        ASSERT_EQ(Shell("eyeD3 --to-v2.4 -t 'Мир' -a 'xyz' '" + tree_.Path("music/keep.mp3") + "'"), 0);
    }

    TempTree tree_;
};

TEST_F(Id3v2Test, TaggersReadTheConvertedFramesAndTheAudioStays) {
    const std::string keptBefore = tree_.Read("music/keep.mp3");
    FileTranslationRequest request;
    request.path = tree_.Path("music");
    request.allFiles = true;
    request.mp3TagV2 = true;

    // The dry run lists the two tags that change and touches nothing.
    const auto before = tree_.Snapshot();
    const Outcome preview = Translate(request, TestSettings(), true);
    EXPECT_EQ(tree_.Snapshot(), before);
    std::vector<std::string> listed = Describe(preview.changes, tree_.Root().string());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"tag music/v23.mp3", "tag music/v24.mp3"}));

    const Outcome run = Translate(request);
    ASSERT_TRUE(run.done);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(run.changes.size(), 2u);

    const std::string v23 = Output("id3v2 -l '" + tree_.Path("music/v23.mp3") + "'");
    EXPECT_NE(v23.find("дом том"), std::string::npos) << v23;
    EXPECT_NE(v23.find("Привет"), std::string::npos) << v23; // the CP1251 bytes put right
    EXPECT_NE(v23.find("штат"), std::string::npos) << v23;
    EXPECT_NE(v23.find("мат"), std::string::npos) << v23;
    const std::string v23eyed3 = Output("eyeD3 '" + tree_.Path("music/v23.mp3") + "'");
    EXPECT_NE(v23eyed3.find("ID3 v2.3"), std::string::npos) << v23eyed3;
    EXPECT_NE(v23eyed3.find("title: дом том"), std::string::npos) << v23eyed3;
    EXPECT_NE(v23eyed3.find("artist: Привет"), std::string::npos) << v23eyed3;
    EXPECT_NE(v23eyed3.find("track: 7"), std::string::npos) << v23eyed3;

    const std::string v24 = Output("eyeD3 '" + tree_.Path("music/v24.mp3") + "'");
    EXPECT_NE(v24.find("ID3 v2.4"), std::string::npos) << v24;
    EXPECT_NE(v24.find("title: мат"), std::string::npos) << v24;
    EXPECT_NE(v24.find("artist: Мир"), std::string::npos) << v24;
    EXPECT_NE(v24.find("album: дом"), std::string::npos) << v24;
    EXPECT_NE(v24.find("том"), std::string::npos) << v24;
    EXPECT_NE(v24.find("NOTE"), std::string::npos) << v24;
    EXPECT_NE(v24.find("штат"), std::string::npos) << v24;
    EXPECT_NE(v24.find("track: 3"), std::string::npos) << v24;

    for (const char* name : {"music/v23.mp3", "music/v24.mp3"})
        EXPECT_EQ(AudioAfterTag(tree_.Read(name)), SilentAudio()) << name;
    EXPECT_EQ(tree_.Read("music/keep.mp3"), keptBefore) << "a tag with nothing to convert is not rewritten";
}

TEST_F(Id3v2Test, BothTagsInOneRewriteAndNotTheContentStep) {
    // An ID3v1 tag after the audio as well.
    std::string tagV1(128, '\0');
    tagV1.replace(0, 3, "TAG");
    tagV1.replace(3, 3, "tom");
    const std::string file = tree_.Read("music/v24.mp3") + tagV1;
    tree_.Write("music/v24.mp3", file);
    FileTranslationRequest request;
    request.path = tree_.Path("music/v24.mp3");
    request.mp3TagV1 = request.mp3TagV2 = request.entry = true;
    const Outcome run = Translate(request);
    ASSERT_EQ(run.changes.size(), 1u);
    const std::string after = tree_.Read("music/v24.mp3");
    const std::string rest = AudioAfterTag(after);
    ASSERT_EQ(rest.size(), SilentAudio().size() + 128);
    EXPECT_EQ(rest.substr(0, SilentAudio().size()), SilentAudio());
    EXPECT_EQ(rest.substr(SilentAudio().size() + 3, 6), "том");
}

// Raw tags built byte by byte: the damaged shapes taggers meet in the wild.
std::string BigEndian(std::size_t size) {
    return {static_cast<char>(size >> 24), static_cast<char>(size >> 16 & 0xFF), static_cast<char>(size >> 8 & 0xFF),
            static_cast<char>(size & 0xFF)};
}

std::string SyncSafe(std::size_t size) {
    return {static_cast<char>(size >> 21 & 0x7F), static_cast<char>(size >> 14 & 0x7F),
            static_cast<char>(size >> 7 & 0x7F), static_cast<char>(size & 0x7F)};
}

// A Latin-1 text frame of version 2.3 (`sizeOf` gives its size field its own value).
std::string Frame(const std::string& name, const std::string& text, std::optional<std::size_t> sizeOf = {}) {
    return name + BigEndian(sizeOf.value_or(text.size() + 1)) + std::string(2, '\0') + '\0' + text;
}

std::string Tag(char version, char flags, const std::string& body, std::optional<std::size_t> sizeOf = {}) {
    return std::string("ID3") + version + '\0' + flags + SyncSafe(sizeOf.value_or(body.size())) + body;
}

TEST(Id3v2DamagedTag, ConvertedOnlyWhenEveryFrameIsReadAndElseReported) {
    const std::string title = Frame("TIT2", "dom");
    const std::string artist = Frame("TPE1", "mir");
    struct Case {
        const char* what;
        std::string tag;
        bool intact;
    };
    const Case cases[] = {
        {"frames and padding", Tag('\x03', '\0', title + artist + std::string(20, '\0')), true},
        // The zero after 0xFF is not counted in the frame's size.
        {"unsynchronised 2.3", Tag('\x03', '\x80', title + Frame("TCOP", std::string("\xFF\x00\xE0", 3), 3) + artist),
         true},
        {"2.4 with a plain frame size",
         Tag('\x04', '\0', "TIT2" + BigEndian(200) + std::string(2, '\0') + '\0' + std::string(199, 'd') + artist),
         true},
        {"a frame runs past the tag", Tag('\x03', '\0', title + Frame("APIC", std::string(30, 'J'), 5000)), false},
        {"the tag's size cuts its last frame", Tag('\x03', '\0', title + artist, title.size() + artist.size() - 2),
         false},
        {"an empty frame before a good one", Tag('\x03', '\0', title + "TALB" + BigEndian(0) + "\0\0" + artist), false},
        {"bytes after the padding", Tag('\x03', '\0', title + std::string(8, '\0') + artist), false},
        {"a frame without a name", Tag('\x03', '\0', title + Frame("T\x01PE", "mir")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const std::string file = c.tag + SilentAudio();
        tree.Write("song.mp3", file);
        FileTranslationRequest request;
        request.path = tree.Path("song.mp3");
        request.mp3TagV2 = true;
        const Outcome run = Translate(request);
        if (c.intact) {
            EXPECT_TRUE(run.failures.empty());
            EXPECT_EQ(run.changes.size(), 1u);
            EXPECT_EQ(AudioAfterTag(tree.Read("song.mp3")), SilentAudio());
        } else {
            EXPECT_TRUE(run.changes.empty());
            ASSERT_EQ(run.failures.size(), 1u);
            EXPECT_NE(run.failures[0].reason.find("damaged"), std::string::npos) << run.failures[0].reason;
            EXPECT_EQ(tree.Read("song.mp3"), file);
        }
    }
}

// ---- Frames, byte by byte ----------------------------------------------------------------

std::string Flags(unsigned flags) {
    return {static_cast<char>(flags >> 8), static_cast<char>(flags & 0xFF)};
}
std::string Frame22(const std::string& name, const std::string& data) {
    return name + BigEndian(data.size()).substr(1) + data;
}
std::string Frame23(const std::string& name, unsigned flags, const std::string& data) {
    return name + BigEndian(data.size()) + Flags(flags) + data;
}
std::string Frame24(const std::string& name, unsigned flags, const std::string& data) {
    return name + SyncSafe(data.size()) + Flags(flags) + data;
}
// UTF-16 with its mark, little-endian.
std::string U16(std::u16string_view text) {
    return Utf16Le(text);
}
const std::string kZ(1, '\0');
const std::string kZZ(2, '\0');

// A tag of `size` body bytes: the frames, then zero padding.
std::string Padded(char version, char flags, const std::string& frames, std::size_t size) {
    return Tag(version, flags, frames + std::string(size - frames.size(), '\0'));
}

// Debian's python3-mutagen serves Debian's own interpreter, whatever else is on the path.
std::string Python() {
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// mutagen, a reader independent of the program, reads the whole tag.
bool MutagenReads(const std::string& path) {
    return Shell(Python() + " -c 'import sys, mutagen.id3; mutagen.id3.ID3(sys.argv[1])' '" + path + "'") == 0;
}

// Each frame of a rewritten tag is either converted as a text meant for people, or keeps every
// byte. Each case was damaged before: descriptions and codes converted, the last frame of a
// tag with a footer lost, flagged frames rewritten or dropped, extended headers and 2.2 tags
// skipped, header-only unsynchronisation called damage, malformed frames re-encoded.
TEST(Id3v2Frames, ConvertedAsTextForPeopleOrKeptByteForByte) {
    const std::string mbid = "f1e2d3c4-b5a6-4789-9012-3456789abcde";
    const std::string latinDom = kZ + "dom";
    const std::string converted23Dom = "\x01" + U16(u"дом");
    struct Case {
        const char* what;
        std::string tag;
        std::string expected;
    };
    const std::string userTexts = Frame23("TXXX", 0, kZ + "data" + kZ + "mama") +
                                  Frame23("TXXX", 0, kZ + "MusicBrainz Album Id" + kZ + mbid) +
                                  Frame23("TXXX", 0, kZ + "replaygain_track_gain" + kZ + "-6.54 dB") +
                                  Frame23("TXXX", 0, kZ + "note" + kZ + mbid) +
                                  Frame23("COMM", 0, kZ + "eng" + "iTunNORM" + kZ + " 00000A2B 00000B3C 0000DA7A") +
                                  Frame23("COMM", 0, kZ + "eng" + kZ + "tom") +
                                  Frame23("TCON", 0, kZ + "(17)") + Frame23("TSRC", 0, kZ + "ADMOT0001234") +
                                  Frame23("WXXX", 0, kZ + "data" + kZ + "http://dom.tom/mama");
    const std::string userTextsConverted =
        Frame23("TXXX", 0, "\x01" + U16(u"data") + kZZ + U16(u"мама")) +
        Frame23("TXXX", 0, kZ + "MusicBrainz Album Id" + kZ + mbid) +
        Frame23("TXXX", 0, kZ + "replaygain_track_gain" + kZ + "-6.54 dB") + Frame23("TXXX", 0, kZ + "note" + kZ + mbid) +
        Frame23("COMM", 0, kZ + "eng" + "iTunNORM" + kZ + " 00000A2B 00000B3C 0000DA7A") +
        Frame23("COMM", 0, "\x01" "eng" + U16(u"") + kZZ + U16(u"том")) + Frame23("TCON", 0, kZ + "(17)") +
        Frame23("TSRC", 0, kZ + "ADMOT0001234") + Frame23("WXXX", 0, kZ + "data" + kZ + "http://dom.tom/mama");

    // Flagged frames: grouped (a group byte first), compressed (the size first), encrypted (the
    // method first).
    const std::string flagged23 = Frame23("TPE1", 0x0020, "\x07" + latinDom) +
                                  Frame23("TALB", 0x0080, BigEndian(4) + "x\x9C+\xC9\xCF\x05\0\x04\x5F\x01\xB6") +
                                  Frame23("TIT3", 0x0040, "\x81" + latinDom);
    const std::string flagged24 = Frame24("TPE1", 0x0040, "\x07" + latinDom) +
                                  Frame24("TALB", 0x0009, SyncSafe(4) + "x\x9C+\xC9\xCF\x05\0\x04\x5F\x01\xB6") +
                                  Frame24("TIT3", 0x0004, "\x81" + latinDom);

    const std::string utf8Dom = "\x03" "dom";
    const std::string utf8DomConverted = "\x03" "дом";
    const std::string footerFrames = Frame24("TIT2", 0, utf8Dom) + Frame24("TPE1", 0, "\x03" "tom");
    const std::string footerConverted = Frame24("TIT2", 0, utf8DomConverted) + Frame24("TPE1", 0, "\x03" "том");
    const auto withFooter = [](const std::string& frames) {
        const std::string header = "ID3\x04" + kZ + "\x10" + SyncSafe(frames.size());
        return header + frames + "3DI" + header.substr(3);
    };

    // 2.3 extended header: size 6, no flags, 64 bytes of padding.
    const std::string extended23 = BigEndian(6) + kZZ + BigEndian(64);
    const std::string title23 = Frame23("TIT2", 0, latinDom);
    const std::string title23Converted = Frame23("TIT2", 0, converted23Dom);

    // 2.4, unsynchronisation marked in the tag header only: every frame's data is
    // unsynchronised ("\xFF\xFE" is stored "\xFF\0\xFE").
    const auto unsync = [](std::string data) {
        std::string out;
        for (std::size_t i = 0; i < data.size(); ++i) {
            out += data[i];
            if (data[i] == '\xFF' && (i + 1 == data.size() || data[i + 1] == '\0' ||
                                      static_cast<unsigned char>(data[i + 1]) >= 0xE0))
                out += '\0';
        }
        return out;
    };
    const std::string unsyncFrames = Frame24("TIT2", 0, utf8Dom) + Frame24("TPE1", 0, unsync("\x01" + U16(u"tom")));
    const std::string unsyncConverted =
        Frame24("TIT2", 0x0002, utf8DomConverted) + Frame24("TPE1", 0x0002, unsync("\x01" + U16(u"том")));

    const std::string malformed = Frame23("APIC", 0, latinDom) + Frame23("WXXX", 0, latinDom) +
                                  Frame23("TIT1", 0, "\x05" "dom") + Frame23("TIT3", 0, "\x01\xFF\xFE" "d") +
                                  Frame23("TPE1", 0, kZ + "tom");
    const std::string malformedConverted = Frame23("APIC", 0, latinDom) + Frame23("WXXX", 0, latinDom) +
                                           Frame23("TIT1", 0, "\x05" "dom") + Frame23("TIT3", 0, "\x01\xFF\xFE" "d") +
                                           Frame23("TPE1", 0, "\x01" + U16(u"том"));

    const Case cases[] = {
        {"user texts, comments and codes", Padded('\x03', 0, userTexts, 600),
         Padded('\x03', 0, userTextsConverted, 600)},
        {"2.4 genre codes and words", Padded('\x04', 0, Frame24("TCON", 0, "\x03" "17\0RX\0dom"s), 40),
         Padded('\x04', 0, Frame24("TCON", 0, "\x03" "17\0RX\0дом"s), 40)},
        {"2.4 with a footer", withFooter(footerFrames), withFooter(footerConverted)},
        {"2.3 grouped, compressed and encrypted frames", Padded('\x03', 0, flagged23 + title23, 200),
         Padded('\x03', 0, flagged23 + title23Converted, 200)},
        {"2.4 grouped, compressed and encrypted frames",
         Padded('\x04', 0, flagged24 + Frame24("TIT2", 0, utf8Dom), 200),
         Padded('\x04', 0, flagged24 + Frame24("TIT2", 0, utf8DomConverted), 200)},
        {"2.3 discard-if-altered on a converted frame", Padded('\x03', 0, Frame23("TPE1", 0x8000, latinDom), 40),
         Padded('\x03', 0, Frame23("TPE1", 0x8000, converted23Dom), 40)},
        {"2.4 discard-if-altered on a converted frame",
         Padded('\x04', 0, Frame24("TPE1", 0x4000, utf8Dom) + Frame24("TIT2", 0, utf8Dom), 40),
         Padded('\x04', 0, Frame24("TPE1", 0x4000, utf8DomConverted) + Frame24("TIT2", 0, utf8DomConverted), 40)},
        {"2.3 extended header", Padded('\x03', '\x40', extended23 + title23, extended23.size() + title23.size() + 64),
         Padded('\x03', '\x40', BigEndian(6) + kZZ + BigEndian(64 + title23.size() - title23Converted.size()) +
                                    title23Converted,
                extended23.size() + title23.size() + 64)},
        {"2.2", Padded('\x02', 0, Frame22("TT2", latinDom) + Frame22("TP1", kZ + "xyz"), 40),
         Padded('\x02', 0, Frame22("TT2", converted23Dom) + Frame22("TP1", kZ + "xyz"), 40)},
        {"2.4 unsynchronised in the tag header only", Padded('\x04', '\x80', unsyncFrames, 60),
         Padded('\x04', '\x80', unsyncConverted, 60)},
        {"malformed frames", Padded('\x03', 0, malformed, 120), Padded('\x03', 0, malformedConverted, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        tree.Write("song.mp3", c.tag + SilentAudio());
        FileTranslationRequest request;
        request.path = tree.Path("song.mp3");
        request.mp3TagV2 = true;
        const Outcome run = Translate(request);
        for (const auto& failure : run.failures)
            ADD_FAILURE() << failure.reason;
        EXPECT_EQ(run.changes.size(), 1u);
        EXPECT_EQ(tree.Read("song.mp3"), c.expected + SilentAudio());
        EXPECT_TRUE(MutagenReads(tree.Path("song.mp3")));
    }
}

TEST(Id3v2TagSizeTest, HeaderRules) {
    EXPECT_EQ(Id3v2TagSize(std::string("ID3\x03\x00\x00\x00\x00\x02\x01", 10)), 10u + 257u);
    EXPECT_EQ(Id3v2TagSize(std::string("ID3\x04\x00\x10\x00\x00\x00\x05", 10)), 25u) << "footer";
    EXPECT_EQ(Id3v2TagSize(std::string("ID3\x03\x00\x00\x00\x00\x80\x00", 10)), 0u) << "not sync-safe";
    EXPECT_EQ(Id3v2TagSize(std::string("id3\x03\x00\x00\x00\x00\x00\x01", 10)), 0u);
    EXPECT_EQ(Id3v2TagSize("ID3"), 0u);
}

} // namespace
} // namespace zelvano::files::testing
