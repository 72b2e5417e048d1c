// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/resources/string_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvano::resources {
namespace {

using Pieces = std::vector<std::u16string>;

TEST(ListString, SplitsUpToTheFirstEmptyPiece) {
    const std::pair<std::u16string, Pieces> cases[] = {
        {u"", {}},
        {u"One", {u"One"}},
        {u" \n \nAuto Transliteration\nShow/Hide", {u" ", u" ", u"Auto Transliteration", u"Show/Hide"}},
        {u"a\n\nb", {u"a"}},
        {u"\nb", {}},
        {u"a\nb\n", {u"a", u"b"}},
    };
    for (const auto& [text, pieces] : cases)
        EXPECT_EQ(SplitListString(text), pieces);
}

TEST(ListString, UsesOnlyItsFirst254Units) {
    const std::u16string first(250, u'a');
    // The second item starts at unit 251 and is cut after 3 units.
    EXPECT_EQ(SplitListString(first + u"\nbcdef"), (Pieces{first, u"bcd"}));
    EXPECT_EQ(SplitListString(std::u16string(254, u'x') + u"\ny"), (Pieces{std::u16string(254, u'x')}));
}

TEST(MenuItem, KeepsAtMost126Units) {
    EXPECT_EQ(MenuItemText(u"Insert\tAlt+Shift+I"), u"Insert\tAlt+Shift+I");
    EXPECT_EQ(MenuItemText(std::u16string(126, u'm')), std::u16string(126, u'm'));
    EXPECT_EQ(MenuItemText(std::u16string(300, u'm')), std::u16string(126, u'm'));
    EXPECT_EQ(MenuItemText(u""), u"");
}

TEST(Truncation, NeverSplitsASurrogatePair) {
    const std::u16string text = std::u16string(125, u'a') + u"\U0001F600";
    EXPECT_EQ(MenuItemText(text), std::u16string(125, u'a'));
    EXPECT_EQ(TruncateText(u"ab\U0001F600", 4), u"ab\U0001F600");
    EXPECT_EQ(TruncateText(u"ab\U0001F600", 3), u"ab");
    EXPECT_EQ(TruncateText(u"abc", 0), u"");
}

TEST(PopupTitles, OnePiecePerPopupEachAtMost51Units) {
    EXPECT_EQ(SplitPopupTitles(u"1\nProfile"), (Pieces{u"1", u"Profile"}));
    EXPECT_EQ(SplitPopupTitles(u"a\n\nb"), (Pieces{u"a", u"", u"b"})) << "an empty title is still a title";
    EXPECT_EQ(SplitPopupTitles(u""), Pieces{});
    EXPECT_EQ(SplitPopupTitles(std::u16string(60, u't') + u"\nx"), (Pieces{std::u16string(51, u't'), u"x"}));
    // The whole string is cut at 254 units before it is split.
    std::u16string many;
    for (int i = 0; i < 60; ++i)
        many += u"abcd\n";
    const Pieces titles = SplitPopupTitles(many);
    ASSERT_EQ(titles.size(), 51u);
    EXPECT_EQ(titles.back(), u"abcd");
    EXPECT_EQ(titles[49], u"abcd");
}

} // namespace
} // namespace zelvano::resources
