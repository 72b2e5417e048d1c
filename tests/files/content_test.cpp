// The content step: encodings, growth and shrinkage, NUL characters, streaming over chunk
// boundaries, and what is kept of the original file.
#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/core/unicode.h"
#include "zelvano/platform/legacy_codepage.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace zelvano::files {
namespace {

using testing::TempTree;
using testing::TestProfile;
using testing::Translate;
using testing::Utf16Le;

std::string ConvertFileContent(const std::string& bytes, Direction direction, std::size_t* changes = nullptr) {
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
        Direction direction;
        std::string out;
    };
    const auto TB = Direction::TopToBottom;
    const auto BT = Direction::BottomToTop;
    const Case cases[] = {
        {"UTF-16LE with its mark", Utf16Le(u"dom"), TB, Utf16Le(u"дом")},
        {"UTF-16LE that shrinks", Utf16Le(u"shash"), TB, Utf16Le(u"шаш")},
        {"UTF-16LE odd last byte is one character", "\xFF\xFEo\0d"s, TB, Utf16Le(u"од")},
        {"UTF-16LE up to the first NUL, the rest kept", Utf16Le(u"d") + "\0\0o\0"s, TB, Utf16Le(u"д") + "\0\0o\0"s},
        {"UTF-16LE mark alone", "\xFF\xFE", TB, "\xFF\xFE"},
        {"UTF-8 grows", "dom", TB, "дом"},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF"
         "dom",
         TB,
         "\xEF\xBB\xBF"
         "дом"},
        {"UTF-8 up to the first NUL, the rest kept", "do\0m\xFF"s, TB, "до\0m\xFF"s},
        {"legacy code page grows", "\xF8\xE0\xF2", BT, "shat"},
        {"legacy code page up to the first NUL", "\xE4\0\xE4"s, BT, "d\0\xE4"s},
        {"not UTF-8 at the very end: all of it legacy", "dom\xE4", TB, "\xE4\xEE\xEC\xE4"},
        {"empty file", "", TB, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ConvertFileContent(c.in, c.direction), c.out);
    }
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
    const Profile profile = TestProfile();
    auto legacy = platform::LegacyCodec::Open("CP1251");
    ASSERT_TRUE(legacy);

    for (const Direction direction : {Direction::TopToBottom, Direction::BottomToTop}) {
        const std::u16string expected = Convert(text, direction, profile, ConversionSwitches{.useIgnore = false});
        EXPECT_EQ(ConvertFileContent(Utf16ToUtf8(text), direction), Utf16ToUtf8(expected));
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
        Convert(cyrillic, Direction::BottomToTop, profile, ConversionSwitches{.useIgnore = false});
    EXPECT_EQ(ConvertFileContent(bytes, Direction::BottomToTop), legacy->EncodeAll(expected));
}

} // namespace
} // namespace zelvano::files
