#include "zelvano/core/unicode.h"

#include <gtest/gtest.h>

namespace zelvano {
namespace {

TEST(Unicode, RoundTripsEveryPlane) {
    const std::string utf8 = "a\xC3\xA9\xD0\xB6\xE2\x84\x96\xF0\x9F\x98\x80"; // a é ж № 😀
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    EXPECT_EQ(utf16, u"aéж№\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
}

TEST(Unicode, FindsTheFirstInvalidByte) {
    struct Case {
        std::string bytes;
        std::optional<std::size_t> offset;
    };
    const Case cases[] = {
        {"plain ascii text longer than eight bytes", std::nullopt},
        {"abc\xD0\xB6", std::nullopt},
        {"abc\xFF", 3},
        {"abcdefghij\xD0", 10},  // truncated sequence
        {"\xC0\x80", 0},         // overlong NUL
        {"\xED\xA0\x80", 0},     // a surrogate
        {"\xF4\x90\x80\x80", 0}, // above U+10FFFF
        {"\xE2\x84", 0},
        {"ok\xE2\x84\x96\x80", 5}, // a stray continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindInvalidUtf8(c.bytes), c.offset) << c.bytes;
}

TEST(Unicode, StreamDecoderHandlesSplitSequencesAndReportsOffsets) {
    const std::string text = "Привет, 😀 мир";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        Utf8StreamDecoder decoder;
        std::u16string out;
        ASSERT_TRUE(decoder.Feed(std::string_view(text).substr(0, cut), out));
        ASSERT_TRUE(decoder.Feed(std::string_view(text).substr(cut), out));
        ASSERT_TRUE(decoder.Finish());
        EXPECT_EQ(out, Utf8ToUtf16(text));
    }
    Utf8StreamDecoder decoder;
    std::u16string out;
    EXPECT_TRUE(decoder.Feed("abc\xD0", out));
    EXPECT_FALSE(decoder.Feed("x", out));
    EXPECT_EQ(decoder.ErrorOffset(), 3u);
    Utf8StreamDecoder truncated;
    EXPECT_TRUE(truncated.Feed("ab\xF0\x9F", out));
    EXPECT_FALSE(truncated.Finish());
    EXPECT_EQ(truncated.ErrorOffset(), 2u);
}

TEST(Unicode, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"), "\xEF\xBF\xBD"
                                                                       "a");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    Utf8StreamEncoder encoder;
    std::string out;
    const std::u16string pair = u"\U0001F600";
    encoder.Feed(pair.substr(0, 1), out);
    encoder.Feed(pair.substr(1), out);
    encoder.Finish(out);
    EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

} // namespace
} // namespace zelvano
