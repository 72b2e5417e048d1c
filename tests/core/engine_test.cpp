// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"

#include <gtest/gtest.h>

namespace zelvano::core {
namespace {

constexpr auto T2B = Direction::TopToBottom;
constexpr auto B2T = Direction::BottomToTop;

const Profile& Standard() {
    return BuiltinProfile(0);
}

struct Case {
    const char* name;
    std::u16string text;
    Direction direction;
    ConversionSwitches switches;
    std::u16string expected;
};

ConversionSwitches With(bool transliteration, bool ignore, bool ignoreText, bool copyIgnore) {
    return {transliteration, ignore, ignoreText, copyIgnore};
}

TEST(Convert, StandardProfileExamples) {
    const ConversionSwitches defaults;
    const Case cases[] = {
        {"empty", u"", T2B, defaults, u""},
        {"longest match over earlier shorter keys", u"shch", T2B, defaults, u"шч"},
        {"four-character key", u"sch'", T2B, defaults, u"щ"},
        {"mixed case accepted top to bottom", u"Sh", T2B, defaults, u"Ш"},
        {"upper case", u"SH", T2B, defaults, u"Ш"},
        {"only rows usable this way", u"щ", B2T, defaults, u"sch'"},
        {"only rows usable this way, capital", u"Щ", B2T, defaults, u"SCH'"},
        {"ы is y' not q", u"ы", B2T, defaults, u"y'"},
        {"passage dropped markers", u"a**b**c", T2B, defaults, u"аbц"},
        {"passage with copied markers", u"a**b**c", T2B, With(true, true, true, true), u"а**b**ц"},
        {"unclosed passage runs to the end", u"a**bc", T2B, defaults, u"аbc"},
        {"begin right after end is not a begin", u"**a****b**", T2B, defaults, u"a**б"},
        {"markers removed without transliteration", u"a**b**c", T2B, With(false, true, true, false), u"abc"},
        {"markers kept as text without ignore", u"a**b", T2B, With(true, false, true, false), u"а**б"},
        {"text ends at NUL", std::u16string(u"ab\0cd", 5), T2B, defaults, u"аб"},
        {"NUL first", std::u16string(u"\0ab", 3), T2B, defaults, u""},
        {"bottom to top sentence", u"Привет, мир!", B2T, defaults, u"Privet, mir!"},
        {"end marker at the very end is consumed", u"a**b**", T2B, With(true, true, true, true), u"а**b**"},
        {"unclosed passage writes no end marker", u"a**b", T2B, With(true, true, true, true), u"а**b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Convert(c.text, c.direction, Standard(), c.switches), c.expected) << c.name;
    }
}

TEST(Convert, ProfileWithoutRowsReturnsTheTextUnchanged) {
    const Profile& user1 = BuiltinProfile(8);
    for (const auto d : {T2B, B2T}) {
        EXPECT_EQ(Convert(u"**a**", d, user1, ConversionSwitches{}), u"**a**");
        EXPECT_EQ(Convert(u"", d, user1, ConversionSwitches{}), u"");
        EXPECT_EQ(Convert(std::u16string(u"x\0y", 3), d, user1, ConversionSwitches{}), u"x");
    }
}

TEST(Convert, IgnoreTextPassesUnchangedOnlyWhenSwitchedOn) {
    Profile p = Standard();
    p.ignoreText.push_back({u"Windows", kBothDirections});
    EXPECT_EQ(Convert(u"Windows", T2B, p, ConversionSwitches{}), u"Windows");
    EXPECT_EQ(Convert(u"Windows", T2B, p, With(true, true, false, false)), u"Шиндошс");
    // An entry usable only the other way does not protect the text.
    p.ignoreText.back().directions = kBottomToTopBit;
    EXPECT_EQ(Convert(u"Windows", T2B, p, ConversionSwitches{}), u"Шиндошс");
}

TEST(Convert, IgnoreTextWinsOverTheTableAndTheLongestTextWins) {
    Profile p;
    p.translation = {{u"a", u"1", 3}, {u"abc", u"2", 3}};
    p.ignoreText = {{u"ab", 3}, {u"abcd", 3}};
    EXPECT_EQ(Convert(u"abcd abc a", T2B, p, ConversionSwitches{}), u"abcd abc 1");
}

TEST(Convert, OddProfileData) {
    Profile p;
    p.translation = {
        {u"", u"EMPTY", 3},                        // an empty key never matches
        {u"a", u"first", 3},                       // duplicate keys: the first row wins
        {u"a", u"second", 3}, {u"b", u"never", 0}, // no direction bits: never converts
        {u"bb", u"two-b", 1},                      // longest key wins over the earlier shorter one
        {u"c", u"c-up", 2},                        // bottom-to-top only
    };
    for (auto& m : p.markers.marker)
        m = u"**";
    EXPECT_EQ(Convert(u"a b bb bbb c", T2B, p, ConversionSwitches{}), u"first b two-b two-bb c");
    EXPECT_EQ(Convert(u"first c-up", B2T, p, ConversionSwitches{}), u"a c");
}

TEST(Convert, MarkerEdgeCases) {
    Profile p;
    p.translation = {{u"a", u"А", 3}, {u"b", u"Б", 3}};
    const ConversionSwitches copy = With(true, true, true, true);

    // Equal begin and end markers on each side, different between the sides.
    p.markers = {{u"|", u"|", u"<>", u"<>"}};
    EXPECT_EQ(Convert(u"a|ab|b", T2B, p, copy), u"А<>ab<>Б");
    EXPECT_EQ(Convert(u"А<>ab<>Б", B2T, p, copy), u"a|ab|b");

    // An empty begin marker opens a passage at every cycle; with an end marker present
    // the text up to it is kept, and the character after it is converted.
    p.markers = {{u"", u"]", u"{", u"}"}};
    EXPECT_EQ(Convert(u"ab]ab", T2B, p, copy), u"{ab}А{b");
    EXPECT_EQ(Convert(u"ab]ab", T2B, p, ConversionSwitches{}), u"abАb");

    // Both markers empty: every cycle writes the output markers, then converts one step.
    p.markers = {{u"", u"", u"(", u")"}};
    EXPECT_EQ(Convert(u"ab", T2B, p, copy), u"()А()Б");
    EXPECT_EQ(Convert(u"a", T2B, p, copy), u"()А");
    // A passage still open at the end of the text gets no end marker.
    p.markers = {{u"", u"]", u"(", u")"}};
    EXPECT_EQ(Convert(u"a", T2B, p, copy), u"(a");
}

TEST(Convert, WithTheCurrentProfileOfASet) {
    ProfileSet set = BuiltinProfileSet();
    set.current = 4;
    EXPECT_EQ(Convert(u"ghbdtn", T2B, set, ConversionSwitches{}), u"привет");
}

TEST(OutputCapacity, FollowsTheFormulaAndBoundsTheResult) {
    const Profile& p = Standard();
    EXPECT_EQ(OutputCapacity(10, T2B, true, nullptr), 0u);
    // Longest replacement bottom to top is "sch'" (4); markers are 2.
    EXPECT_EQ(OutputCapacity(10, B2T, true, &p), 5u * 10 + 1);
    EXPECT_EQ(OutputCapacity(10, T2B, true, &p), 3u * 10 + 1);
    EXPECT_EQ(OutputCapacity(10, T2B, false, &p), 2u * 10 + 1);
    const std::u16string text = u"ЩЩЩ **ъ** Щ";
    EXPECT_LE(Convert(text, B2T, p, With(true, true, true, true)).size(),
              OutputCapacity(text.size() + 1, B2T, true, &p));
}

TEST(ResolveAutoDirection, UsesTheFirstCharacterAgainstWholeOneCharacterStrings) {
    const Profile& p = Standard();
    EXPECT_EQ(ResolveAutoDirection(u"privet", p, B2T), T2B);
    EXPECT_EQ(ResolveAutoDirection(u"привет", p, T2B), B2T);
    EXPECT_EQ(ResolveAutoDirection(u"1abc", p, B2T), B2T);
    EXPECT_EQ(ResolveAutoDirection(u"1abc", p, T2B), T2B);
    EXPECT_EQ(ResolveAutoDirection(u"", p, B2T), B2T);
    // Row directions are not read: "q" is a top-to-bottom-only row, still a top string.
    Profile onlyDown;
    onlyDown.translation = {{u"q", u"ы", 0}};
    EXPECT_EQ(ResolveAutoDirection(u"ы", onlyDown, T2B), B2T);
    EXPECT_EQ(ResolveAutoDirection(u"q", onlyDown, B2T), T2B);
}

// A stream holds back only what more text could still change: a reader of a pipe sees a
// whole line without waiting for the next one.
TEST(ConversionStream, WritesAllThatMoreTextCannotChange) {
    struct StreamCase {
        std::u16string fed;
        std::u16string writtenAtOnce;
    };
    const StreamCase cases[] = {
        {u"Privet, mir!\n", u"Привет, мир!\n"},
        {u"mir s", u"мир "},          // "s" may start "sh"
        {u"mir sc", u"мир "},         // and "sc" may start "sch'"
        {u"a**b*", u"аb"},            // "*" may start the end marker
        {u"**kak est ", u"kak est "}, // a passage left open passes through as it comes
        {u"a*", u"а"},                // "*" may start a begin marker
    };
    for (const auto& c : cases) {
        ConversionStream stream(Standard(), T2B, ConversionSwitches{});
        std::u16string out;
        stream.Feed(c.fed, out);
        EXPECT_EQ(out, c.writtenAtOnce);
        stream.Finish(out);
        EXPECT_EQ(out, Convert(c.fed, T2B, Standard(), ConversionSwitches{}));
    }
}

} // namespace
} // namespace zelvano::core

namespace zelvano::core {
namespace {

// "е" is "ye" where no consonant stands before it (so also at the start of a text and
// after another "е"), "e" elsewhere; an apostrophe is dropped only after a letter.
Profile ContextProfile() {
    Profile p;
    p.translation = {{u"н", u"n", kBothDirections},
                     {u"е", u"e", kBothDirections},
                     {u"а", u"a", kBothDirections},
                     {u"'", u"'", kBothDirections}};
    p.contextRows = {{ContextRow::After::NoneOf, u"н", {u"е", u"ye", kTopToBottomBit}},
                     {ContextRow::After::OneOf, u"нае", {u"'", u"", kTopToBottomBit}}};
    p.markers = {u"**", u"**", u"**", u"**"};
    return p;
}

TEST(ConvertContextRows, LookAtTheSourceCharacterBeforeTheKey) {
    const Profile p = ContextProfile();
    const struct {
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {u"е", u"ye"},          // start of the text
        {u"не", u"ne"},         // after a listed character
        {u"нее", u"neye"},      // the character before is a source character, not output
        {u"аеее", u"ayeyeye"},  // a chain of context rows
        {u"н е", u"n ye"},      // start of a word
        {u"н'а 'а'", u"na 'a"}, // OneOf: never at the start, only after a listed character
        {u"н**x**е", u"nxye"},  // the character before is the marker's, not the passage's
    };
    for (const auto& c : cases)
        EXPECT_EQ(Convert(c.text, Direction::TopToBottom, p, ConversionSwitches{}), c.expected);
    // Only the direction the row allows.
    EXPECT_EQ(Convert(u"ye", Direction::BottomToTop, p, ConversionSwitches{}), u"yе");
}

TEST(ConvertContextRows, LongerPlainKeyWinsAndEqualLengthGoesToTheContextRow) {
    Profile p = ContextProfile();
    p.translation.push_back({u"ее", u"E2", kTopToBottomBit});
    EXPECT_EQ(Convert(u"нее", Direction::TopToBottom, p, ConversionSwitches{}), u"nE2");
    p.translation.insert(p.translation.begin(), {u"е", u"first", kTopToBottomBit});
    EXPECT_EQ(Convert(u"е", Direction::TopToBottom, p, ConversionSwitches{}), u"ye");
}

TEST(ConvertContextRows, StreamRemembersTheCharacterBeforeEachChunkAndForgetsItAfterANul) {
    const Profile p = ContextProfile();
    ConversionStream stream(p, Direction::TopToBottom, ConversionSwitches{});
    std::u16string out;
    const std::u16string pieces[] = {u"н", u"е", u"н", u"", std::u16string(u"е\0е", 3)};
    for (const auto& piece : pieces)
        stream.Feed(piece, out);
    stream.Finish(out);
    EXPECT_EQ(out, std::u16string(u"nene\0ye", 7));
}

TEST(ConvertContextRows, ContextRowsAloneLeaveTheTextUnchangedAsAProfileWithoutRows) {
    Profile p;
    p.contextRows = ContextProfile().contextRows;
    EXPECT_EQ(Convert(u"е", Direction::TopToBottom, p, ConversionSwitches{}), u"е");
}

} // namespace
} // namespace zelvano::core
