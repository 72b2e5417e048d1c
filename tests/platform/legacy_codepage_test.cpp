// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/legacy_codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zelvano::platform {
namespace {

TEST(LegacyCodePage, ChosenFromTheLocale) {
    struct Case {
        const char* locale;
        const char* codePage;
    };
    const Case cases[] = {
        {"ru_RU.UTF-8", "CP1251"}, {"uk_UA", "CP1251"},      {"he_IL.UTF-8", "CP1255"},
        {"el_GR", "CP1253"},       {"zh_TW.UTF-8", "CP950"}, {"zh_CN", "CP936"},
        {"ja_JP.eucJP", "CP932"},  {"pl_PL@euro", "CP1250"}, {"en_US.UTF-8", "CP1252"},
        {"C", "CP1252"},           {"", "CP1252"},           {"de_DE", "CP1252"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageForLocale(c.locale), c.codePage) << c.locale;

    ::setenv("ZELVANO_CODEPAGE", "KOI8-R", 1);
    EXPECT_EQ(LegacyCodePageName(), "KOI8-R");
    ::unsetenv("ZELVANO_CODEPAGE");
    ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(LegacyCodePageName(), "CP1251");
    ::unsetenv("LC_ALL");
}

TEST(LegacyCodec, RoundTripsAndReplacesWhatThePageCannotHold) {
    auto cp1251 = LegacyCodec::Open("CP1251");
    ASSERT_TRUE(cp1251);
    EXPECT_EQ(cp1251->DecodeAll("\xCF\xF0\xE8\xE2\xE5\xF2"), u"Привет");
    EXPECT_EQ(cp1251->EncodeAll(u"Привет"), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(cp1251->EncodeAll(u"a\u05D0b\U0001F600c"), "a?b?c");
    EXPECT_FALSE(LegacyCodec::Open("NO-SUCH-CODEPAGE"));
}

// glibc leaves these bytes undefined; Windows reads them as C1 controls, and the built-in
// DOS-Win table holds CP866 "Ш" as U+0098.
TEST(LegacyCodec, UndefinedCodePageBytesRoundTripAsControlsNotQuestionMarks) {
    struct Case {
        const char* codePage;
        std::string bytes;
    };
    const Case cases[] = {
        {"CP1251", "\x98"},
        {"CP1252", "\x81\x8D\x8F\x90\x9D"},
        {"CP1253", "\x81\x88\x8A\x8C\x8D\x8E\x8F\x90\x98\x9A\x9C\x9D\x9E\x9F"},
        {"CP1255", "\x81\x8A\x8C\x8D\x8E\x8F\x90\x9A\x9C\x9D\x9E\x9F"},
    };
    for (const auto& c : cases) {
        auto codec = LegacyCodec::Open(c.codePage);
        ASSERT_TRUE(codec) << c.codePage;
        std::u16string expected;
        for (const char b : c.bytes)
            expected.push_back(static_cast<char16_t>(static_cast<unsigned char>(b)));
        const std::string text = "A" + c.bytes + "B";
        EXPECT_EQ(codec->DecodeAll(text), u"A" + expected + u"B") << c.codePage;
        EXPECT_EQ(codec->EncodeAll(u"A" + expected + u"B"), text) << c.codePage;
    }
    // A C1 control that the page defines elsewhere, or not at all, is still "?" going out;
    // a multi-byte page keeps U+FFFD for what it does not define.
    auto cp1251 = LegacyCodec::Open("CP1251");
    ASSERT_TRUE(cp1251);
    EXPECT_EQ(cp1251->EncodeAll(u"\u0081\u0099"), "??"); // 0x81 is "Ѓ", 0x99 "™" in CP1251
    auto cp932 = LegacyCodec::Open("CP932");
    ASSERT_TRUE(cp932);
    EXPECT_EQ(cp932->EncodeAll(u"\u0098"), "?");
}

// A lone high surrogate used to take the character after it along ("\uD800AB" gave "?B").
TEST(LegacyCodec, ALoneSurrogateIsOneQuestionMark) {
    auto cp1251 = LegacyCodec::Open("CP1251");
    ASSERT_TRUE(cp1251);
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"\xD800"
         u"AB",
         "?AB"},
        {u"A\xDC00"
         u"B",
         "A?B"},
        {u"\xD800\xD800"
         u"A",
         "??A"},
        {u"\U0001F600"
         u"A",
         "?A"},
        {u"A\xD800", "A?"},
        {u"\xD800\xDC00\xDC00", "??"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp1251->EncodeAll(c.text), c.bytes) << c.bytes;
    // Split between two chunks.
    std::string out;
    cp1251->Encode(u"\xD800", out);
    cp1251->Encode(u"AB", out);
    cp1251->FinishEncode(out);
    EXPECT_EQ(out, "?AB");
}

TEST(LegacyCodec, JoinsMultiByteCharactersSplitBetweenChunks) {
    auto cp932 = LegacyCodec::Open("CP932");
    ASSERT_TRUE(cp932);
    const std::string bytes = cp932->EncodeAll(u"日本語");
    ASSERT_EQ(bytes.size(), 6u);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        std::u16string out;
        cp932->Decode(bytes.substr(0, cut), out);
        cp932->Decode(bytes.substr(cut), out);
        cp932->FinishDecode(out);
        EXPECT_EQ(out, u"日本語") << cut;
    }
    std::string encoded;
    const std::u16string emoji = u"\U0001F600";
    auto utf8 = LegacyCodec::Open("UTF-8");
    ASSERT_TRUE(utf8);
    utf8->Encode(emoji.substr(0, 1), encoded);
    utf8->Encode(emoji.substr(1), encoded);
    utf8->FinishEncode(encoded);
    EXPECT_EQ(encoded, "\xF0\x9F\x98\x80");
}

TEST(EightBitText, ValidUtf8IsUtf8AndEverythingElseTheLegacyPage) {
    auto cp1251 = LegacyCodec::Open("CP1251");
    ASSERT_TRUE(cp1251);
    EXPECT_EQ(DecodeEightBitText("\xD0\xBC\xD0\xB8\xD1\x80", *cp1251), u"мир");
    EXPECT_EQ(DecodeEightBitText("\xEC\xE8\xF0", *cp1251), u"мир");
    EXPECT_EQ(DecodeEightBitText("plain", *cp1251), u"plain");
}

} // namespace
} // namespace zelvano::platform
