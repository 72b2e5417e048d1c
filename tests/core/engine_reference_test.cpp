// SPDX-License-Identifier: GPL-3.0-or-later
// The fast engine and the stream against the plain reference, on seeded random profiles
// and texts: every result must be identical.
#include "naive_engine.h"
#include "test_text.h"

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"

#include <gtest/gtest.h>

namespace zelvano::core {
namespace {

using testing::NaiveConvert;
using testing::RandomProfile;
using testing::RandomText;
using testing::Utf8;

ConversionSwitches RandomSwitches(std::mt19937& rng) {
    const auto bits = std::uniform_int_distribution<unsigned>(0, 15)(rng);
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

std::u16string StreamConvert(std::u16string_view text, Direction d, const Profile& p, const ConversionSwitches& s,
                             std::mt19937& rng) {
    ConversionStream stream(p, d, s);
    std::u16string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t cut =
            std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(9, text.size() - at))(rng);
        stream.Feed(text.substr(at, cut), out);
        at += cut;
    }
    stream.Finish(out);
    return out;
}

TEST(EngineReference, RandomProfilesAndTextsAgreeWithTheReference) {
    std::mt19937 rng(20261213);
    for (int i = 0; i < 6000; ++i) {
        const Profile p = RandomProfile(rng);
        const std::u16string text = RandomText(rng, p, 40);
        const Direction d = i % 2 == 0 ? Direction::TopToBottom : Direction::BottomToTop;
        const ConversionSwitches s = RandomSwitches(rng);
        const std::u16string expected = NaiveConvert(text, d, p, s);
        ASSERT_EQ(Convert(text, d, p, s), expected) << "case " << i << " text «" << Utf8(text) << "»";
    }
}

TEST(EngineReference, StreamAgreesWithWholeTextForRandomCuts) {
    std::mt19937 rng(7);
    for (int i = 0; i < 4000; ++i) {
        const Profile p = RandomProfile(rng);
        std::u16string text = RandomText(rng, p, 60);
        const auto nul = text.find(u'\0');
        if (nul != std::u16string::npos)
            text.resize(nul);
        const Direction d = i % 2 == 0 ? Direction::TopToBottom : Direction::BottomToTop;
        const ConversionSwitches s = RandomSwitches(rng);
        const std::u16string whole = Convert(text, d, p, s);
        for (int cuts = 0; cuts < 3; ++cuts) {
            ASSERT_EQ(StreamConvert(text, d, p, s, rng), whole) << "case " << i << " text «" << Utf8(text) << "»";
        }
    }
}

TEST(EngineReference, StreamConvertsEachNulSeparatedTextWhole) {
    std::mt19937 rng(99);
    for (int i = 0; i < 2000; ++i) {
        const Profile p = RandomProfile(rng);
        const std::u16string text = RandomText(rng, p, 60); // the alphabet holds a NUL
        const ConversionSwitches s = RandomSwitches(rng);
        std::u16string expected;
        std::size_t start = 0;
        for (;;) {
            const auto nul = text.find(u'\0', start);
            expected += Convert(std::u16string_view(text).substr(start, nul - start), Direction::TopToBottom, p, s);
            if (nul == std::u16string::npos)
                break;
            expected.push_back(u'\0');
            start = nul + 1;
        }
        ASSERT_EQ(StreamConvert(text, Direction::TopToBottom, p, s, rng), expected) << "case " << i;
    }
}

TEST(EngineReference, ContextRowsAgreeWithTheReferenceWholeAndStreamed) {
    std::mt19937 rng(1947);
    for (int i = 0; i < 5000; ++i) {
        Profile p = RandomProfile(rng);
        testing::AddRandomContextRows(rng, p);
        std::u16string text = RandomText(rng, p, 50);
        const Direction d = i % 2 == 0 ? Direction::TopToBottom : Direction::BottomToTop;
        const ConversionSwitches s = RandomSwitches(rng);
        const std::u16string expected = NaiveConvert(text, d, p, s);
        ASSERT_EQ(Convert(text, d, p, s), expected) << "case " << i << " text «" << Utf8(text) << "»";
        text.resize(std::min(text.size(), text.find(u'\0')));
        ASSERT_EQ(StreamConvert(text, d, p, s, rng), NaiveConvert(text, d, p, s))
            << "case " << i << " text «" << Utf8(text) << "»";
    }
}

TEST(EngineReference, BuiltinProfilesOnLongTextsAgreeWithTheReference) {
    std::mt19937 rng(3);
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot) {
        Profile p = BuiltinProfile(slot);
        p.ignoreText = {{u"sch", kBothDirections}, {u"Шу", kBottomToTopBit}};
        for (int i = 0; i < 20; ++i) {
            const std::u16string text = RandomText(rng, p, 400);
            const Direction d = i % 2 == 0 ? Direction::TopToBottom : Direction::BottomToTop;
            const ConversionSwitches s = RandomSwitches(rng);
            ASSERT_EQ(Convert(text, d, p, s), NaiveConvert(text, d, p, s)) << "slot " << slot << " case " << i;
            ASSERT_EQ(StreamConvert(text.substr(0, text.find(u'\0')), d, p, s, rng), Convert(text, d, p, s))
                << "slot " << slot << " case " << i;
        }
    }
}

// The engine finds a character's step, and the pair a next character may form with it,
// through slots chosen by a few low bits of the characters, and pages from U+0500 on.
// This alphabet has characters that share such slots ('a' and '"', '!' and '`', 'A' and
// 'в', '9' and 'ḁ'), one beyond the directly indexed range whose page keys start in, and
// one whose page they may not.
TEST(EngineReference, CharactersSharingLowBitsAgreeWithTheReference) {
    constexpr std::u16string_view kAlphabet = u"a\"!A`\u0432\u1E019\u4E2D.";
    std::mt19937 rng(5);
    for (int i = 0; i < 6000; ++i) {
        Profile p = RandomProfile(rng, kAlphabet);
        const std::u16string text = RandomText(rng, p, 40, kAlphabet);
        const Direction d = i % 2 == 0 ? Direction::TopToBottom : Direction::BottomToTop;
        const ConversionSwitches s = RandomSwitches(rng);
        const std::u16string expected = NaiveConvert(text, d, p, s);
        ASSERT_EQ(Convert(text, d, p, s), expected) << "case " << i << " text «" << Utf8(text) << "»";
        ASSERT_EQ(StreamConvert(text, d, p, s, rng), expected) << "case " << i << " text «" << Utf8(text) << "»";
    }
}

// More first characters of longer keys than the engine has pair blocks for: the rest
// take the trie.
TEST(EngineReference, ManyFirstCharactersOfLongerKeysAgreeWithTheReference) {
    Profile p;
    for (std::size_t m = 0; m < 4; ++m)
        p.markers[m] = u"**"; // an empty begin marker would send every position down the general path
    for (char16_t c = u'\u3000'; c < u'\u4100'; ++c) {
        p.translation.push_back({std::u16string{c, u'x'}, std::u16string{u'#', c}, kBothDirections});
        if (c % 3 == 0)
            p.translation.push_back({std::u16string(1, c), u"one", kBothDirections});
    }
    std::mt19937 rng(11);
    std::u16string text;
    for (int i = 0; i < 3000; ++i) {
        text.push_back(static_cast<char16_t>(std::uniform_int_distribution<int>(0x3000, 0x40FF)(rng)));
        if (i % 2 == 0)
            text.push_back(i % 4 == 0 ? u'x' : u'y');
    }
    const std::u16string expected = NaiveConvert(text, Direction::TopToBottom, p, ConversionSwitches{});
    EXPECT_EQ(Convert(text, Direction::TopToBottom, p, ConversionSwitches{}), expected);
    EXPECT_EQ(StreamConvert(text, Direction::TopToBottom, p, ConversionSwitches{}, rng), expected);
}

// One cache asked again and again, as the pane asks it on every keystroke, while the
// profile, the direction and the switches change between the asks: every answer must be
// the conversion of the profile as it is now.
TEST(ConversionCache, EveryEditOfTheProfileTakesEffectOnTheNextAsk) {
    using Edit = void (*)(Profile&, Direction&, ConversionSwitches&, std::mt19937&);
    const struct {
        const char* name;
        Edit edit;
    } edits[] = {
        {"nothing", [](Profile&, Direction&, ConversionSwitches&, std::mt19937&) {}},
        {"a replacement",
         [](Profile& p, Direction&, ConversionSwitches&, std::mt19937&) {
             if (!p.translation.empty())
                 p.translation.front().bottom += u"x";
         }},
        {"a row added",
         [](Profile& p, Direction&, ConversionSwitches&, std::mt19937&) {
             p.translation.push_back({u"a", u"ж"});
         }},
        {"the last row removed",
         [](Profile& p, Direction&, ConversionSwitches&, std::mt19937&) {
             if (!p.translation.empty())
                 p.translation.pop_back();
         }},
        {"a row's directions",
         [](Profile& p, Direction&, ConversionSwitches&, std::mt19937&) {
             if (!p.translation.empty())
                 p.translation.back().directions ^= 1u;
         }},
        {"the markers", [](Profile& p, Direction&, ConversionSwitches&, std::mt19937&) { p.markers[0] += u"["; }},
        {"an ignore text",
         [](Profile& p, Direction&, ConversionSwitches&, std::mt19937&) {
             p.ignoreText.push_back({u"ab", 3});
         }},
        {"context rows",
         [](Profile& p, Direction&, ConversionSwitches&, std::mt19937& rng) { testing::AddRandomContextRows(rng, p); }},
        {"the direction",
         [](Profile&, Direction& d, ConversionSwitches&, std::mt19937&) {
             d = d == Direction::TopToBottom ? Direction::BottomToTop : Direction::TopToBottom;
         }},
        {"the switches",
         [](Profile&, Direction&, ConversionSwitches& s, std::mt19937& rng) { s = RandomSwitches(rng); }},
    };
    std::mt19937 rng(7001);
    ConversionCache cache;
    Profile p = RandomProfile(rng);
    Direction d = Direction::TopToBottom;
    ConversionSwitches s;
    for (int i = 0; i < 3000; ++i) {
        if (i % 50 == 0)
            p = RandomProfile(rng);
        const auto& e = edits[static_cast<std::size_t>(i) % std::size(edits)];
        e.edit(p, d, s, rng);
        const std::u16string text = RandomText(rng, p, 40);
        ASSERT_EQ(cache.For(p, d, s).Convert(text), NaiveConvert(text, d, p, s))
            << "case " << i << " after an edit of " << e.name << ", text «" << Utf8(text) << "»";
        // Asked again unchanged: the entry kept gives the same.
        ASSERT_EQ(cache.For(p, d, s).Convert(text), NaiveConvert(text, d, p, s)) << "case " << i;
    }
}

TEST(ConversionStream, IsReusableAfterFinishAndIndependentOfLaterProfileEdits) {
    Profile p = BuiltinProfile(0);
    ConversionStream stream(p, Direction::TopToBottom, ConversionSwitches{});
    p.translation.clear();
    std::u16string out;
    stream.Feed(u"sc", out);
    stream.Feed(u"h'", out);
    stream.Finish(out);
    stream.Feed(u"a**b", out);
    stream.Finish(out);
    EXPECT_EQ(out, u"щаb");
}

} // namespace
} // namespace zelvano::core
