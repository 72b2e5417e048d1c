// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace zelvano::core {
namespace {

TEST(Unicode, RoundTripsEveryPlane) {
    const std::string utf8 = "a\xC3\xA9\xD0\xB6\xE2\x84\x96\xF0\x9F\x98\x80"; // a é ж № 😀
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    EXPECT_EQ(utf16, u"aéж№\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
}

TEST(Unicode, Utf16BytesInEitherOrder) {
    const std::u16string text = u"a\u0436\U0001F600"; // a ж 😀 (a surrogate pair)
    EXPECT_EQ(Utf16Bytes(text, false), std::string("a\0\x36\x04\x3D\xD8\x00\xDE", 8));
    EXPECT_EQ(Utf16Bytes(text, true), std::string("\0a\x04\x36\xD8\x3D\xDE\x00", 8));
    EXPECT_EQ(Utf16Bytes(u"", true), "");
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

// Long texts with ASCII runs of every length and characters of one to four bytes, so the
// block paths of the decoder and the encoder meet every kind of border.
std::string RandomUtf8(std::mt19937& rng, std::size_t characters) {
    static const char* const pieces[] = {"a", "b c", "0123456789abcdefghij", "\n", "ж", "Щ", "é", "€", "№", "😀"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::string text;
    for (std::size_t i = 0; i < characters; ++i)
        text += pieces[pick(rng)];
    return text;
}

// Feeds `bytes` in random pieces through the raw-pointer interface.
bool DecodeInPieces(Utf8StreamDecoder& decoder, std::string_view bytes, std::mt19937& rng, std::u16string& out) {
    std::size_t at = 0;
    bool ok = true;
    while (ok && at < bytes.size()) {
        const std::size_t n = std::min(bytes.size() - at, std::uniform_int_distribution<std::size_t>(1, 40)(rng));
        const std::size_t start = out.size();
        out.resize(start + Utf8StreamDecoder::DecodeRoom(n));
        char16_t* end = out.data() + start;
        ok = decoder.Decode(bytes.substr(at, n), end);
        out.resize(static_cast<std::size_t>(end - out.data()));
        at += n;
    }
    return ok;
}

TEST(Unicode, StreamCodecsAgreeWithWholeTextConversionInAnyPieces) {
    std::mt19937 rng(42);
    for (int round = 0; round < 200; ++round) {
        const std::string text = RandomUtf8(rng, 300);
        Utf8StreamDecoder decoder;
        std::u16string decoded;
        ASSERT_TRUE(DecodeInPieces(decoder, text, rng, decoded));
        ASSERT_TRUE(decoder.Finish());
        ASSERT_EQ(decoded, Utf8ToUtf16(text));

        for (const auto blocks : {Utf8StreamEncoder::Blocks::Best, Utf8StreamEncoder::Blocks::Baseline}) {
            Utf8StreamEncoder encoder(blocks);
            std::string encoded;
            for (std::size_t at = 0; at < decoded.size();) {
                const std::size_t n =
                    std::min(decoded.size() - at, std::uniform_int_distribution<std::size_t>(1, 40)(rng));
                const std::size_t start = encoded.size();
                encoded.resize(start + Utf8StreamEncoder::EncodeRoom(n));
                char* end = encoded.data() + start;
                encoder.Encode(std::u16string_view(decoded).substr(at, n), end);
                encoded.resize(static_cast<std::size_t>(end - encoded.data()));
                at += n;
            }
            encoder.Finish(encoded);
            ASSERT_EQ(encoded, text);
        }
    }
}

TEST(Unicode, StreamDecoderStopsAtTheFirstInvalidByteAfterDecodingWhatPrecedes) {
    std::mt19937 rng(7);
    const char* const faults[] = {"\xFF", "\x80",    "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                  "\xC3", "\xE2\x84"};
    for (int round = 0; round < 400; ++round) {
        std::string text = RandomUtf8(rng, 60);
        text += faults[static_cast<std::size_t>(round) % std::size(faults)];
        text += RandomUtf8(rng, 40);
        const std::size_t offset = *FindInvalidUtf8(text);
        Utf8StreamDecoder decoder;
        std::u16string decoded;
        ASSERT_FALSE(DecodeInPieces(decoder, text, rng, decoded)) << round;
        EXPECT_EQ(decoder.ErrorOffset(), offset) << round;
        EXPECT_EQ(decoded, Utf8ToUtf16(text.substr(0, offset))) << round;
    }
}

TEST(Unicode, ReplacingDecoderWritesOneReplacementPerMaximalInvalidSubsequence) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xE2\x84"
         "a",
         u"\uFFFDa"},                              // a sequence cut short is one fault
        {"\xC0\x80", u"\uFFFD\uFFFD"},             // C0 never starts a sequence; 80 alone is a fault
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},   // ED A0 is no valid start: each byte stands alone
        {"\xF0\x9F\x98", u"\uFFFD"},               // cut short by the end of the input
        {"\xF0\x9F\x98\xC3\xA9", u"\uFFFD\u00E9"}, // cut short by the start of another character
        {std::string(20, 'x') + "\x80", std::u16string(20, u'x') + u"\uFFFD"},
    };
    for (const auto& c : cases) {
        Utf8StreamDecoder decoder(true);
        std::u16string out(c.bytes.size() + 4, u'\0');
        char16_t* end = out.data();
        ASSERT_TRUE(decoder.Decode(c.bytes, end));
        ASSERT_TRUE(decoder.Finish(end));
        out.resize(static_cast<std::size_t>(end - out.data()));
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(decoder.Replaced(), static_cast<std::uint64_t>(std::count(c.text.begin(), c.text.end(), u'\uFFFD')));
    }
}

} // namespace
} // namespace zelvano::core
