// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/profile.h"

#include <gtest/gtest.h>

namespace zelvano::core {
namespace {

TEST(CompareStrings, OrdersByCodeUnitsThenLength) {
    struct Case {
        std::u16string x, y;
        int sign;
    };
    const Case cases[] = {
        {u"ab", u"abc", -1}, {u"b", u"ab", 1}, {u"", u"", 0},     {u"", u"a", -1},
        {u"a", u"A", 1},     {u"я", u"z", 1},  {u"шч", u"шч", 0}, {u"ab", u"aC", 1},
    };
    for (const auto& c : cases) {
        const int r = CompareStrings(c.x, c.y);
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
}

TEST(MatchesAt, EmptyMatchesEverywhereAndNothingPastTheEndIsRead) {
    const std::u16string text = u"abc";
    for (std::size_t p = 0; p <= text.size(); ++p)
        EXPECT_TRUE(MatchesAt(text, p, u""));
    EXPECT_TRUE(MatchesAt(text, 1, u"bc"));
    EXPECT_FALSE(MatchesAt(text, 2, u"cd")); // the text ends before the string does
    EXPECT_FALSE(MatchesAt(text, 3, u"a"));
    EXPECT_FALSE(MatchesAt(text, 0, u"A"));
    // A view cut from a longer buffer must not match against what lies beyond it.
    const std::u16string longer = u"abcd";
    EXPECT_FALSE(MatchesAt(std::u16string_view(longer).substr(0, 3), 2, u"cd"));
}

TEST(PairsEqual, IsCaseSensitiveAndIgnoresDirections) {
    EXPECT_TRUE(PairsEqual({u"sh", u"ш", 3}, {u"sh", u"ш", 1}));
    EXPECT_FALSE(PairsEqual({u"sh", u"ш", 3}, {u"Sh", u"ш", 3}));
    EXPECT_FALSE(PairsEqual({u"sh", u"ш", 3}, {u"sh", u"щ", 3}));
}

TEST(DerivedLengths, CountEveryRowWhateverItsDirections) {
    Profile p;
    EXPECT_EQ(MaxKeyLength(p, Direction::TopToBottom), 0u);
    EXPECT_EQ(MaxKeyLength(p, Direction::BottomToTop), 0u);
    EXPECT_EQ(MaxReplacementLength(p, Direction::TopToBottom), 0u);
    EXPECT_EQ(MaxIgnoreTextLength(p), 0u);
    p.translation = {{u"a", u"бб", 3}, {u"xyzw", u"ггггг", 0}};
    p.markers[EndBottom] = u"<<<";
    p.ignoreText = {{u"Windows", 0}};
    EXPECT_EQ(RowCount(p), 2u);
    EXPECT_EQ(MaxKeyLength(p, Direction::TopToBottom), 4u);
    EXPECT_EQ(MaxKeyLength(p, Direction::BottomToTop), 5u);
    EXPECT_EQ(MaxReplacementLength(p, Direction::TopToBottom), 5u);
    EXPECT_EQ(MaxReplacementLength(p, Direction::BottomToTop), 4u);
    EXPECT_EQ(MaxMarkerLength(p), 3u);
    EXPECT_EQ(MaxIgnoreTextLength(p), 7u);
}

TEST(ProfileCopy, IsDeep) {
    Profile original = BuiltinProfile(0);
    Profile copy = original;
    copy.translation[0].top = u"changed";
    copy.translation.pop_back();
    copy.ignoreText.push_back({u"x", 3});
    copy.markers[BeginTop] = u"[";
    EXPECT_EQ(original, BuiltinProfile(0));
}

TEST(ProfileSetCopy, CopiesTheSlotsButNotTheCurrentSlot) {
    ProfileSet source = BuiltinProfileSet();
    source.current = 4;
    ProfileSet target;
    target.current = 7;
    target = source;
    EXPECT_EQ(target.current, 7u);
    EXPECT_EQ(target.profiles[4], source.profiles[4]);
    target.profiles[0].translation.clear();
    EXPECT_EQ(source.profiles[0].translation.size(), 108u);
}

TEST(Resets, TouchOnlyTheirOwnPart) {
    Profile p;
    p.LangTop = "x";
    p.translation = {{u"q", u"w", 1}};
    p.markers[BeginTop] = u"[";
    p.ignoreText = {{u"keep", 3}};

    Profile languages = p;
    ResetLanguages(4, languages);
    EXPECT_EQ(languages.LangTop, "QWERTY");
    EXPECT_EQ(languages.LangBottom, "YCUKEN");
    EXPECT_EQ(languages.translation, p.translation);
    EXPECT_EQ(languages.markers, p.markers);

    Profile table = p;
    ResetTranslation(8, table);
    EXPECT_TRUE(table.translation.empty());
    EXPECT_EQ(table.LangTop, "x");
    ResetTranslation(2, table);
    EXPECT_EQ(table.translation, BuiltinProfile(2).translation);

    Profile markers = p;
    ResetIgnoreMarkers(9, markers);
    for (std::size_t m = 0; m < 4; ++m)
        EXPECT_EQ(markers.markers[m], u"**");
    EXPECT_EQ(markers.ignoreText, p.ignoreText);

    Profile texts = p;
    ResetIgnoreText(0, texts);
    EXPECT_TRUE(texts.ignoreText.empty());
    EXPECT_EQ(texts.markers, p.markers);
}

} // namespace
} // namespace zelvano::core
