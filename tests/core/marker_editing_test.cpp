// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"
#include "zelvano/core/marker_editing.h"

#include <gtest/gtest.h>

namespace zelvano::core {
namespace {

using Operation = std::u16string (*)(std::u16string_view, PaneSide, const Profile&);

struct Case {
    const char* name;
    Operation operation;
    std::u16string text;
    PaneSide side;
    std::size_t slot;
    std::u16string expected;
};

constexpr auto Top = PaneSide::Top;
constexpr auto Bottom = PaneSide::Bottom;

TEST(MarkerEditing, Examples) {
    const Case cases[] = {
        {"insert, own Latin run", InsertIgnoreMarkers, u"hello мир", Top, 0, u"**hello **мир"},
        {"insert, own Cyrillic run", InsertIgnoreMarkers, u"hello мир", Bottom, 0, u"hello **мир**"},
        {"insert keeps an existing passage", InsertIgnoreMarkers, u"**abc** def", Top, 0, u"**abc** **def**"},
        {"insert alternating letters", InsertIgnoreMarkers, u"aбaб", Top, 0, u"**a**б**a**б"},
        {"insert closes an unclosed passage", InsertIgnoreMarkers, u"**ab", Top, 0, u"**ab**"},
        {"insert, begin marker at the end", InsertIgnoreMarkers, u"б**", Top, 0, u"б****"},
        {"insert, empty text", InsertIgnoreMarkers, u"", Top, 0, u"**"},
        {"insert without rows drops the text", InsertIgnoreMarkers, u"hello", Top, 8, u"**"},
        {"remove", RemoveIgnoreMarkers, u"**a** b **c", Top, 0, u"a b c"},
        {"remove, empty", RemoveIgnoreMarkers, u"", Top, 0, u""},
        {"remove without rows", RemoveIgnoreMarkers, u"**a**", Top, 8, u"**a**"},
        {"toggle opens", ToggleIgnoreMarker, u"abc", Top, 0, u"abc**"},
        {"toggle closes", ToggleIgnoreMarker, u"abc**de", Top, 0, u"abc**de**"},
        {"toggle after a lone begin", ToggleIgnoreMarker, u"**", Top, 0, u"****"},
        {"toggle after a closed passage", ToggleIgnoreMarker, u"**a**b", Top, 0, u"**a**b**"},
        {"toggle, empty", ToggleIgnoreMarker, u"", Top, 0, u"**"},
        {"toggle without rows", ToggleIgnoreMarker, u"abc", Top, 8, u"abc"},
        {"remove last", RemoveLastIgnoreMarker, u"ab**cd", Top, 0, u"abcd"},
        {"remove last, none", RemoveLastIgnoreMarker, u"ab", Top, 0, u"ab"},
        {"remove last, empty", RemoveLastIgnoreMarker, u"", Top, 0, u""},
        {"remove last without rows runs", RemoveLastIgnoreMarker, u"a**b", Top, 8, u"ab"},
        {"text ends at NUL", ToggleIgnoreMarker, std::u16string(u"ab\0**", 5), Top, 0, u"ab**"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.operation(c.text, c.side, BuiltinProfile(c.slot)), c.expected) << c.name;
    }
}

TEST(MarkerEditing, DifferentMarkersPerSideTouchOnlyTheEditedSide) {
    Profile p = BuiltinProfile(0);
    p.markers = {{u"[", u"]", u"<", u">"}};
    const std::u16string once = ToggleIgnoreMarker(u"ab", Top, p);
    EXPECT_EQ(once, u"ab[");
    EXPECT_EQ(ToggleIgnoreMarker(once + u"cd", Top, p), u"ab[cd]");
    EXPECT_EQ(RemoveLastIgnoreMarker(u"a<b>c[d", Top, p), u"a<b>cd");

    const std::u16string text = u"привет world <x> мир, ok";
    const std::u16string fenced = InsertIgnoreMarkers(text, Top, p);
    EXPECT_EQ(fenced, u"привет [world <x> ]мир, [ok]");
    EXPECT_EQ(RemoveIgnoreMarkers(fenced, Top, p), text);
    // The fenced Latin survives conversion; the rest is converted.
    EXPECT_EQ(Convert(u"privet " + InsertIgnoreMarkers(u"мир world", Top, p), Direction::TopToBottom, p,
                      ConversionSwitches{}),
              u"привет мир world");
}

TEST(MarkerEditing, EmptyMarkersNeverStallTheScan) {
    Profile p = BuiltinProfile(0);
    p.markers = {{u"", u"", u"", u""}};
    EXPECT_EQ(RemoveIgnoreMarkers(u"abc", Top, p), u"abc");
    EXPECT_EQ(InsertIgnoreMarkers(u"ab ж", Top, p), u"ab ж");
    EXPECT_EQ(ToggleIgnoreMarker(u"abc", Top, p), u"abc");
    EXPECT_EQ(RemoveLastIgnoreMarker(u"abc", Top, p), u"abc");
}

} // namespace
} // namespace zelvano::core
