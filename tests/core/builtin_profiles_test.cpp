// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"

#include <gtest/gtest.h>

namespace zelvano::core {
namespace {

constexpr auto T2B = Direction::TopToBottom;
constexpr auto B2T = Direction::BottomToTop;

TEST(BuiltinProfiles, SlotsHaveTheirNamesLanguagesAndRowCounts) {
    struct Slot {
        const char* name;
        const char* top;
        const char* bottom;
        std::size_t rows;
    };
    const Slot slots[] = {
        {"Standard", "Translit", "Cyrillic", 108},
        {"Fonetic", "Translit", "Cyrillic", 91},
        {"GOST", "Translit", "Cyrillic", 92},
        {"Symbols", "Symbols", "Cyrillic", 76},
        {"QWER", "QWERTY", "YCUKEN", 74},
        {"DOS-Win", "Cyrillic(DOS)", "Cyrillic(Win)", 73},
        {"KOI8-R-Win", "Cyrillic(KOI8-R)", "Cyrillic(Win)", 67},
        {"HebRus", "Hebrew", "Russian", 27},
        {"User1", "LangTop", "LangBottom", 0},
        {"User2", "LangTop", "LangBottom", 0},
    };
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot) {
        const Profile& p = BuiltinProfile(slot);
        EXPECT_EQ(BuiltinProfileName(slot), slots[slot].name);
        EXPECT_EQ(p.LangTop, slots[slot].top);
        EXPECT_EQ(p.LangBottom, slots[slot].bottom);
        EXPECT_EQ(RowCount(p), slots[slot].rows) << slots[slot].name;
        for (std::size_t m = 0; m < 4; ++m)
            EXPECT_EQ(p.markers[m], u"**");
        EXPECT_TRUE(p.ignoreText.empty());
    }
    EXPECT_THROW(BuiltinProfile(10), std::out_of_range);
}

TEST(BuiltinProfiles, TableOrderAndDirectionsOfTelltaleRows) {
    struct Row {
        std::size_t slot, index;
        TranslationPair pair;
    };
    const Row rows[] = {
        {0, 0, {u"a", u"а", 3}},
        {0, 7, {u"cH", u"ч", 1}},
        {0, 24, {u"g'`", u"ґ", 3}},
        {0, 25, {u"g`'", u"ґ", 1}},
        {0, 64, {u"sch'", u"щ", 3}},
        {0, 107, {u"``", u"Ъ", 3}},
        {1, 14, {u"e", u"ё", 2}},
        {1, 90, {u"'", u"Ъ", 2}},
        {2, 74, {u"\"", u"ъ", 3}},
        {2, 75, {u"\"\"", u"Ъ", 3}},
        {3, 14, {u">|<", u"ж", 3}},
        {3, 16, {u">-|-<", u"ж", 2}},
        {3, 28, {u"/\\", u"л", 3}},
        {3, 63, {u"\\\\", u"Ъ", 2}},
        {4, 2, {u"@", u"\"", 3}},
        {4, 3, {u"#", u"№", 3}},
        {4, 73, {u"M", u"Ь", 3}},
        // Code-page rows: the letter's code in the source page, read as CP1251.
        {5, 0, {u"\u00A0", u"а", 3}},
        {5, 1, {u"Ў", u"б", 3}},
        {5, 6, {u"¦", u"ж", 3}},
        {5, 16, {u"а", u"р", 3}},
        {5, 32, {u"Ђ", u"А", 3}},
        {5, 56, {u"\u0098", u"Ш", 3}},
        {5, 64, {u"с", u"ё", 3}},
        {5, 72, {u"¦", u"№", 3}},
        {6, 0, {u"Б", u"а", 3}},
        {6, 64, {u"У", u"ё", 3}},
        {6, 65, {u"Т", u"Ё", 3}},
        {6, 66, {u"¦", u"№", 3}},
        {7, 0, {u"א", u"а", 3}},
        {7, 26, {u"ת", u"ъ", 3}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(BuiltinProfile(r.slot).translation.at(r.index), r.pair)
            << "slot " << r.slot << " row " << r.index + 1;
    }
}

TEST(BuiltinProfiles, ConversionExamples) {
    struct Case {
        std::size_t slot;
        Direction direction;
        std::u16string text, expected;
    };
    const Case cases[] = {
        {0, B2T, u"Привет", u"Privet"}, {4, T2B, u"ghbdtn", u"привет"}, {4, T2B, u"Ghbdtn", u"Привет"},
        {2, T2B, u"Shhuka", u"Щука"},   {2, B2T, u"Щука", u"SHHuka"},   {3, B2T, u"жук", u">|<yk"},
        {5, T2B, u"¦", u"ж"},           {5, B2T, u"№", u"¦"},           {6, T2B, u"У", u"с"},
        {6, B2T, u"ё", u"У"},           {7, B2T, u"шалом", u"ראכמל"},   {0, T2B, u"Privet", u"Привет"},
        {1, B2T, u"съешь", u"s'esh'"},  {1, T2B, u"zhuk", u"жук"},      {8, T2B, u"abc", u"abc"},
        {9, B2T, u"абв", u"абв"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Convert(c.text, c.direction, BuiltinProfile(c.slot), ConversionSwitches{}), c.expected)
            << BuiltinProfileName(c.slot);
    }
}

TEST(BuiltinProfiles, CodePageProfilesRoundTripEveryLetter) {
    // Every bottom letter of DOS-Win and HebRus comes back from its top; KOI8-R-Win does
    // too except ё and Ё, whose tops are shared with earlier rows.
    for (const std::size_t slot : {5u, 7u}) {
        const Profile& p = BuiltinProfile(slot);
        std::u16string letters;
        for (const auto& row : p.translation)
            letters += row.bottom;
        const auto there = Convert(letters, B2T, p, ConversionSwitches{});
        EXPECT_EQ(there.size(), letters.size());
        auto back = Convert(there, T2B, p, ConversionSwitches{});
        if (slot == 5)
            back[back.size() - 1] = u'№'; // "¦" goes to ж top to bottom
        EXPECT_EQ(back, letters);
    }
}

} // namespace
} // namespace zelvano::core
