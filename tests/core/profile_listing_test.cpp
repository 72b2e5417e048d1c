// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/profile_listing.h"

#include <gtest/gtest.h>

namespace zelvano::core {
namespace {

std::array<std::string, kProfileSlotCount> DefaultNames() {
    std::array<std::string, kProfileSlotCount> names;
    for (std::size_t i = 0; i < kProfileSlotCount; ++i)
        names[i] = BuiltinProfileName(i);
    return names;
}

std::u16string Lines(std::initializer_list<std::u16string_view> lines) {
    std::u16string out;
    for (const auto line : lines)
        (out += line) += u"\r\n";
    return out;
}

TEST(ProfileListing, ListsOneSlotWithEverySection) {
    ProfileSet set = BuiltinProfileSet();
    Profile& p = set.profiles[8];
    p.LangTop = "Translit";
    p.LangBottom = "Cyrillic";
    p.translation = {{u"x", u"х", 1}, {u"a", u"а", 3}, {u"z", u"з", 0}};
    EXPECT_EQ(BuildProfileListing(set, DefaultNames(), 8, ListingView::All, ListingStrings{}),
              Lines({u"User1:", u"Translation", u"Translit -> Cyrillic:", u"a - а", u"x - х", u"Cyrillic -> Translit:",
                     u"а - a", u"Ignore:", u"Translit", u"Begin:**", u"End:**", u"Cyrillic", u"Begin:**", u"End:**"}));

    p.ignoreText = {{u"zz", 2}, {u"Windows", 3}, {u"Linux", 1}};
    p.markers = {{u"[", u"]", u"<", u">"}};
    const ListingStrings russian{u"Перевод", u"Игнор", u"Игнор-текст", u"Начало", u"Конец"};
    EXPECT_EQ(BuildProfileListing(set, DefaultNames(), 8, ListingView::IgnoreText, russian),
              Lines({u"User1:", u"Игнор-текст:", u"Translit -> Cyrillic:", u"Linux", u"Windows",
                     u"Cyrillic -> Translit:", u"Windows", u"zz"}));
    EXPECT_EQ(
        BuildProfileListing(set, DefaultNames(), 8, ListingView::Ignore, russian),
        Lines({u"User1:", u"Игнор:", u"Translit", u"Начало:[", u"Конец:]", u"Cyrillic", u"Начало:<", u"Конец:>"}));
}

TEST(ProfileListing, EmptyTableListsOnlyTheName) {
    ProfileSet set = BuiltinProfileSet();
    set.profiles[9].ignoreText = {{u"kept", 3}};
    for (const auto view : {ListingView::Translation, ListingView::Ignore, ListingView::IgnoreText, ListingView::All}) {
        EXPECT_EQ(BuildProfileListing(set, DefaultNames(), 9, view, ListingStrings{}), u"User2:\r\n");
    }
}

// Context rows follow the plain rows of each direction they apply to, sorted the same
// way, each with its condition; a table of context rows alone is listed too.
TEST(ProfileListing, ContextRowsWithTheirConditions) {
    ProfileSet set = BuiltinProfileSet();
    Profile& p = set.profiles[9];
    p.LangTop = "Cyr";
    p.LangBottom = "Lat";
    p.contextRows = {{ContextRow::After::NoneOf, u"бв", {u"е", u"ye", 1}},
                     {ContextRow::After::OneOf, u"аэ", {u"Е", u"YE", 3}}};
    EXPECT_EQ(BuildProfileListing(set, DefaultNames(), 9, ListingView::Translation, ListingStrings{}),
              Lines({u"User2:", u"Translation", u"Cyr -> Lat:", u"Е - YE (after: аэ)", u"е - ye (not after: бв)",
                     u"Lat -> Cyr:", u"YE - Е (after: аэ)"}));

    p.translation = {{u"a", u"a", 3}};
    ListingStrings russian;
    russian.after = u"после";
    russian.notAfter = u"не после";
    EXPECT_EQ(BuildProfileListing(set, DefaultNames(), 9, ListingView::Translation, russian),
              Lines({u"User2:", u"Translation", u"Cyr -> Lat:", u"a - a", u"Е - YE (после: аэ)",
                     u"е - ye (не после: бв)", u"Lat -> Cyr:", u"a - a", u"YE - Е (после: аэ)"}));
}

TEST(ProfileListing, AllSlotsInOrderAndSortedCopies) {
    ProfileSet set = BuiltinProfileSet();
    const auto before = set.profiles[0].translation;
    const std::u16string all =
        BuildProfileListing(set, DefaultNames(), kAllProfilesChoice, ListingView::Translation, ListingStrings{});
    std::size_t last = 0;
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot) {
        const std::u16string name = std::u16string(BuiltinProfileName(slot).begin(), BuiltinProfileName(slot).end());
        const auto at = all.find(u"\r\n" + name + u":\r\n") + 2;
        EXPECT_TRUE(slot == 0 ? all.starts_with(name + u":") : at > last) << slot;
        if (slot > 0)
            last = at;
    }
    EXPECT_EQ(set.profiles[0].translation, before);
    // Standard bottom to top: sorted by the Cyrillic side; "щ" lists only its two-way row.
    const std::u16string standard =
        BuildProfileListing(set, DefaultNames(), 0, ListingView::Translation, ListingStrings{});
    const auto reverse = standard.find(u"Cyrillic -> Translit:");
    ASSERT_NE(reverse, std::u16string::npos);
    EXPECT_NE(standard.find(u"\r\nщ - sch'\r\n", reverse), std::u16string::npos);
    EXPECT_EQ(standard.find(u"\r\nщ - sh''\r\n", reverse), std::u16string::npos);
    EXPECT_NE(standard.find(u"\r\nsh'' - щ\r\n"), std::u16string::npos);
    EXPECT_LT(standard.find(u"\r\nА - A\r\n", reverse), standard.find(u"\r\nа - a\r\n", reverse));
}

} // namespace
} // namespace zelvano::core
