// SPDX-License-Identifier: GPL-3.0-or-later
// The content step: encodings, growth and shrinkage, NUL characters, streaming over chunk
// boundaries, and what is kept of the original file.
#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/core/unicode.h"
#include "zelvano/platform/legacy_codepage.h"

#include <gtest/gtest.h>

#include <map>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace zelvano::files {
namespace {

using testing::TempTree;
using testing::TestProfile;
using testing::Translate;
using testing::Utf16Le;

std::string Utf16Be(std::u16string_view text) {
    std::string bytes = "\xFE\xFF";
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c >> 8));
        bytes.push_back(static_cast<char>(c & 0xFF));
    }
    return bytes;
}

std::string ConvertFileContent(const std::string& bytes, core::Direction direction, std::size_t* changes = nullptr) {
    TempTree tree;
    tree.Write("file", bytes);
    FileTranslationRequest request;
    request.path = tree.Path("file");
    request.entry = true;
    request.direction = direction;
    const auto outcome = Translate(request);
    EXPECT_TRUE(outcome.failures.empty());
    if (changes != nullptr)
        *changes = outcome.changes.size();
    return tree.Read("file");
}

TEST(ContentStep, KeepsTheEncodingOfTheFile) {
    using namespace std::string_literals;
    struct Case {
        const char* label;
        std::string in;
        core::Direction direction;
        std::string out;
    };
    const auto TB = core::Direction::TopToBottom;
    const auto BT = core::Direction::BottomToTop;
    const Case cases[] = {
        {"UTF-16LE with its mark", Utf16Le(u"dom"), TB, Utf16Le(u"дом")},
        {"UTF-16LE that shrinks", Utf16Le(u"shash"), TB, Utf16Le(u"шаш")},
        {"UTF-16LE mark alone", "\xFF\xFE", TB, "\xFF\xFE"},
        {"UTF-16LE with a surrogate pair", Utf16Le(u"d\U0001F600"), TB, Utf16Le(u"д\U0001F600")},
        // The mark used to be read as CP1251 "юя" and written as "yuya".
        {"UTF-16BE with its mark", Utf16Be(u"шаш дом"), BT, Utf16Be(u"shash dom")},
        {"UTF-16BE that grows", Utf16Be(u"dom"), TB, Utf16Be(u"дом")},
        {"UTF-8 grows", "dom", TB, "дом"},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF"
         "dom",
         TB,
         "\xEF\xBB\xBF"
         "дом"},
        {"legacy code page grows", "\xF8\xE0\xF2", BT, "shat"},
        {"not UTF-8 at the very end: all of it legacy", "dom\xE4", TB, "\xE4\xEE\xEC\xE4"},
        {"text control characters", "d\t\r\n\f\v\x1B[1;1H\x1A", TB, "д\t\r\n\f\v\x1B[1;1H\x1A"},
        {"empty file", "", TB, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ConvertFileContent(c.in, c.direction), c.out);
    }
}

// A file is converted whole in one encoding or not at all. Each of these used to come out
// partly converted, or converted in the wrong encoding, with the run reporting success.
TEST(ContentStep, FilesThatFitNoSingleEncodingAreLeftAsTheyAreAndListed) {
    using namespace std::string_literals;
    struct Case {
        const char* label;
        std::string in;
        const char* reason;
    };
    const Case cases[] = {
        // Converted up to the NUL, the rest left: "Привет\0 mir".
        {"a NUL in UTF-8 text", "Privet\0 mir"s, "not a text file: a NUL byte at offset 6"},
        // UTF-8 letters were written in front of CP1251 bytes.
        {"a NUL before CP1251 text", "Privet\0\n\xEC\xE8\xF0"s, "not a text file: a NUL byte at offset 6"},
        {"a NUL in CP1251 text", "\xEC\xE8\xF0\0\xEC\xE8\xF0"s, "not a text file: a NUL byte at offset 3"},
        {"a control character", "dom\x01", "not a text file: control character 0x01 at offset 3"},
        // The mark and every UTF-8 letter became Latin mojibake.
        {"UTF-8 with its mark and one stray byte", "\xEF\xBB\xBF" "d\xD0\xBE\xD0\xBC \xE4",
         "declares UTF-8 with its byte-order mark, but the byte at offset 9 is not UTF-8"},
        // New CP1251 letters beside untouched UTF-8 ones.
        {"UTF-8 letters mixed with CP1251", "dom \xD0\xB4\xD0\xBE\xD0\xBC \xE4\xEE\xEC",
         "UTF-8 letters mixed with bytes that are not UTF-8 (the first at offset 11)"},
        {"UTF-16LE holding a NUL character", Utf16Le(u"d") + "\0\0o\0"s, "a NUL character at offset 4"},
        {"UTF-16LE with an odd last byte", "\xFF\xFEo\0d"s, "not valid UTF-16 (an odd number of bytes)"},
        {"UTF-16LE with a lone low surrogate", Utf16Le(u"d") + "\x00\xDC"s, "a lone surrogate at offset 4"},
        {"UTF-16BE with a lone high surrogate at its end", Utf16Be(u"d") + "\xD8\x00"s, "a lone surrogate at offset 4"},
        {"UTF-16BE with a high surrogate before a letter", Utf16Be(u"\xD800") + Utf16Be(u"d").substr(2),
         "a lone surrogate at offset 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        tree.Write("file", c.in);
        FileTranslationRequest request;
        request.path = tree.Path("file");
        request.entry = true;
        const auto outcome = Translate(request);
        EXPECT_TRUE(outcome.changes.empty());
        EXPECT_EQ(outcome.failures.size(), 1u);
        const std::string reason = outcome.failures.empty() ? std::string() : outcome.failures[0].reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(tree.Read("file"), c.in);
    }
}

// Files of other formats, made by the tools that write them where Python's standard library
// has one. The text among them is what tells the run went through the folder.
void WriteBinaryFiles(const TempTree& tree, const std::string& folder) {
    const std::string script = R"(
import gzip, struct, sys, wave, zipfile, zlib
d = sys.argv[1]
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
open(d + '/image.png', 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0))
    + chunk(b'IDAT', zlib.compress(b'\x00\xff\x00\x00')) + chunk(b'IEND', b''))
with zipfile.ZipFile(d + '/archive.zip', 'w') as z:
    z.writestr('dom.txt', 'dom dom dom')
with gzip.open(d + '/dom.txt.gz', 'wb') as g:
    g.write(b'dom ' * 100)
w = wave.open(d + '/sound.wav', 'wb')
w.setnchannels(1); w.setsampwidth(1); w.setframerate(8000); w.writeframes(b'dom shash ' * 100); w.close()
)";
    tree.MakeFolder(folder);
    tree.Write("make_files.py", script);
    ASSERT_EQ(std::system(("python3 '" + tree.Path("make_files.py") + "' '" + tree.Path(folder) + "'").c_str()), 0);
    // MPEG audio as a stream starts: a frame header, then audio bytes, here none of them zero.
    std::mt19937 rng(4);
    std::string audio("\xFF\xFB\x90\x64", 4);
    while (audio.size() < 4096)
        audio += static_cast<char>(0x20 + rng() % 0xE0);
    tree.Write(folder + "/stream.mpga", audio);
    tree.Write(folder + "/tagged.mpga", std::string("ID3\x03\0\0\0\0\0\x0A", 10) + std::string(10, '\0') + audio);
    tree.Write(folder + "/pixel.gif", std::string("GIF89a\x01\0\x01\0\x80\0\0\xFF\xFF\xFF\0\0\0!\xF9\x04\x01\0\0\0\0,"
                                                  "\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                                                  43));
    // A PDF written by hand is all text but for what it is.
    tree.Write(folder + "/doc.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                    "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                                    "trailer << /Root 1 0 R >>\n%%EOF\n");
    std::filesystem::copy_file("/bin/true", tree.Path(folder + "/program"));
}

// Entry used to rewrite any file as text in the legacy code page: audio from its fourth
// byte, images, archives, programs. Neither a run nor its dry run (the dialog's Preview)
// touches them now; each is listed.
TEST(ContentStep, BinaryFilesAreLeftAsTheyAreAndListed) {
    TempTree tree;
    ASSERT_NO_FATAL_FAILURE(WriteBinaryFiles(tree, "f"));
    tree.Write("f/dom.txt", "dom");
    const auto before = tree.Snapshot();
    ASSERT_EQ(before.size(), 12u) << "the folder, the script and ten files";
    const std::map<std::string, std::string> kinds = {
        {"f/image.png", "a PNG image"},   {"f/archive.zip", "a ZIP archive"},   {"f/dom.txt.gz", "a gzip archive"},
        {"f/sound.wav", "a RIFF file"},   {"f/stream.mpga", "MPEG audio"},      {"f/tagged.mpga", "ID3 tag"},
        {"f/pixel.gif", "a GIF image"},   {"f/doc.pdf", "a PDF document"},     {"f/program", "an ELF program"},
    };
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        FileTranslationRequest request;
        request.path = tree.Path("f");
        request.allFiles = request.entry = request.mp3TagV1 = true;
        const auto outcome = Translate(request, testing::TestSettings(), dryRun);
        EXPECT_EQ(testing::Describe(outcome.changes, tree.Root().string()), std::vector<std::string>{"content f/dom.txt"});
        std::map<std::string, std::string> listed;
        for (const auto& failure : outcome.failures)
            listed[std::filesystem::relative(failure.path, tree.Root()).string()] = failure.reason;
        ASSERT_EQ(listed.size(), kinds.size());
        for (const auto& [file, kind] : kinds) {
            EXPECT_TRUE(listed[file].starts_with("not a text file: it is ")) << file << ": " << listed[file];
            EXPECT_NE(listed[file].find(kind), std::string::npos) << file << ": " << listed[file];
        }
    }
    auto expected = before;
    expected["f/dom.txt"] = "дом";
    EXPECT_EQ(tree.Snapshot(), expected);
}

TEST(ContentStep, UnchangedTextLeavesTheFileAlone) {
    TempTree tree;
    tree.Write("file", "xyz\xE4 ?");
    struct stat before {};
    ::stat(tree.Path("file").c_str(), &before);
    FileTranslationRequest request;
    request.path = tree.Path("file");
    request.entry = true;
    const auto outcome = Translate(request);
    EXPECT_TRUE(outcome.changes.empty());
    struct stat after {};
    ::stat(tree.Path("file").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(tree.Read("file"), "xyz\xE4 ?");
}

TEST(ContentStep, KeepsPermissionsAttributesAndLeavesNoTemporaryFile) {
    TempTree tree;
    tree.Write("f/script", "dom");
    const std::string path = tree.Path("f/script");
    ::chmod(path.c_str(), 0751);
    const bool attributes = ::setxattr(path.c_str(), "user.zelvano.test", "kept", 4, 0) == 0;
    FileTranslationRequest request;
    request.path = path;
    request.entry = true;
    Translate(request);
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(tree.Snapshot().size(), 2u);
    EXPECT_EQ(tree.Read("f/script"), "дом");
    if (!attributes)
        GTEST_SKIP() << "the file system holds no user attributes";
    char value[16] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.zelvano.test", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
}

// Large texts cross the reader's chunks with multi-byte characters, UTF-16 units and keys
// at every kind of boundary; the result must equal converting the whole text at once.
TEST(ContentStep, StreamedResultEqualsWholeConversion) {
    std::mt19937 rng(20261213);
    const std::u16string pieces[] = {u"sh", u"s", u"h", u"d", u"о", u"ш", u"x", u" ", u"**", u"ё", u"😀"};
    std::u16string text;
    while (text.size() < 1'600'000)
        text += pieces[rng() % std::size(pieces)];
    const core::Profile profile = TestProfile();
    auto legacy = platform::LegacyCodec::Open("CP1251");
    ASSERT_TRUE(legacy);

    for (const core::Direction direction : {core::Direction::TopToBottom, core::Direction::BottomToTop}) {
        const std::u16string expected =
            core::Convert(text, direction, profile, core::ConversionSwitches{.useIgnore = false});
        EXPECT_EQ(ConvertFileContent(core::Utf16ToUtf8(text), direction), core::Utf16ToUtf8(expected));
        EXPECT_EQ(ConvertFileContent(Utf16Le(text), direction), Utf16Le(expected));
    }
    // CP1251 text with an invalid UTF-8 byte near its end: the reader starts over in the
    // legacy code page after more than a chunk was written.
    std::u16string cyrillic;
    const std::u16string ascii[] = {u"sh", u"a", u"d", u"x", u" "};
    while (cyrillic.size() < 1'300'000)
        cyrillic += ascii[rng() % std::size(ascii)];
    cyrillic += u"шаджш";
    const std::string bytes = legacy->EncodeAll(cyrillic);
    const std::u16string expected =
        core::Convert(cyrillic, core::Direction::BottomToTop, profile, core::ConversionSwitches{.useIgnore = false});
    EXPECT_EQ(ConvertFileContent(bytes, core::Direction::BottomToTop), legacy->EncodeAll(expected));
}

} // namespace
} // namespace zelvano::files
