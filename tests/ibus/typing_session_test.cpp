// SPDX-License-Identifier: GPL-3.0-or-later
// Key handling of the input method over a fake input context: key events in, committed
// text and pre-edit out.

#include "typing_session.h"

#include "test_text.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zelvano::ibus {
namespace {

using testing::Utf8;

constexpr std::uint32_t kKeyReturn = 0xff0d;
constexpr std::uint32_t kKeyTab = 0xff09;
constexpr std::uint32_t kKeyLeft = 0xff51;
constexpr std::uint32_t kKeyShiftL = 0xffe1;
constexpr std::uint32_t kKeyControlL = 0xffe3;

// Records what the engine sends, and plays ibus-daemon's part on focus out and reset: a
// pre-edit shown in commit mode is committed by the context itself.
class FakeContext final : public InputContext {
public:
    void Commit(std::u16string_view text) override { committed += text; }
    void ShowPreedit(std::u16string_view text) override { preedit = text; }

    void LoseFocus(TypingSession& session) {
        committed += preedit;
        preedit.clear();
        session.ContextTookPreedit();
    }

    std::u16string committed;
    std::u16string preedit;
};

// The keysym of a character, as X11 and IBus name it.
std::uint32_t KeysymOf(char32_t c) {
    return c >= 0x20 && c < 0x7f ? static_cast<std::uint32_t>(c) : 0x01000000u | static_cast<std::uint32_t>(c);
}

class TypingSessionTest : public ::testing::Test {
protected:
    void UseStandard(core::Direction direction = core::Direction::TopToBottom, core::ConversionSwitches switches = {}) {
        session.Use(core::BuiltinProfileSet().profiles[0], direction, switches);
    }

    // Types `text` key by key; true when every key was taken.
    bool Type(std::u16string_view text) {
        bool taken = true;
        for (const char16_t c : text)
            taken &= session.ProcessKey(KeysymOf(c), c, 0);
        return taken;
    }

    bool Press(std::uint32_t keyval, std::uint32_t modifiers = 0, char32_t character = 0) {
        return session.ProcessKey(keyval, character, modifiers);
    }

    FakeContext context;
    TypingSession session{context};
};

TEST_F(TypingSessionTest, SettledTextIsCommittedAndTheOpenTailIsPreedit) {
    struct Case {
        std::u16string typed;
        std::u16string committed;
        std::u16string preedit;
    };
    const std::vector<Case> cases = {
        {u"p", u"п", u""},                   // no key grows from "p"
        {u"s", u"", u"с"},                   // "s" may become "sh"
        {u"sh", u"", u"ш"},                  // "sh" may become "shch"
        {u"sa", u"са", u""},                 // "a" decided the "s"
        {u"Privet, mi", u"Привет, м", u"и"}, // "i" may become "i'"
        {u"Privet, mir", u"Привет, мир", u""},
        {u"Privet, mir! S", u"Привет, мир! ", u"С"},
        {u"*", u"", u"*"}, // the start of the marker "**"
    };
    for (const auto& c : cases) {
        FakeContext fake;
        TypingSession typing(fake);
        typing.Use(core::BuiltinProfileSet().profiles[0], core::Direction::TopToBottom, {});
        for (const char16_t ch : c.typed)
            EXPECT_TRUE(typing.ProcessKey(KeysymOf(ch), ch, kShiftMask * (ch >= u'A' && ch <= u'Z')));
        EXPECT_EQ(Utf8(fake.committed), Utf8(c.committed)) << Utf8(c.typed);
        EXPECT_EQ(Utf8(fake.preedit), Utf8(c.preedit)) << Utf8(c.typed);
    }
}

// Whatever is typed, what the field shows (committed text and pre-edit) is at every key
// the conversion of all that was typed, and once the text ends it is all committed.
TEST_F(TypingSessionTest, FieldAlwaysShowsTheConversionOfWhatWasTyped) {
    std::mt19937 rng(2611);
    for (int round = 0; round < 300; ++round) {
        core::Profile profile = testing::RandomProfile(rng);
        if (round % 3 == 0)
            testing::AddRandomContextRows(rng, profile);
        const core::Direction direction = round % 2 == 0 ? core::Direction::TopToBottom : core::Direction::BottomToTop;
        core::ConversionSwitches switches;
        switches.copyIgnore = round % 4 == 1;
        switches.useIgnoreText = round % 5 != 2;
        std::u16string text = testing::RandomText(rng, profile, 40);
        // Keys type no NUL and no control character.
        std::erase_if(text, [](char16_t c) { return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0); });

        FakeContext fake;
        TypingSession typing(fake);
        typing.Use(profile, direction, switches);
        std::u16string typed;
        for (const char16_t c : text) {
            ASSERT_TRUE(typing.ProcessKey(KeysymOf(c), c, 0));
            typed.push_back(c);
            ASSERT_EQ(Utf8(fake.committed + fake.preedit), Utf8(core::Convert(typed, direction, profile, switches)))
                << "round " << round << ", typed " << Utf8(typed);
        }
        typing.Flush();
        EXPECT_EQ(Utf8(fake.committed), Utf8(core::Convert(typed, direction, profile, switches))) << "round " << round;
        EXPECT_TRUE(fake.preedit.empty());
    }
}

TEST_F(TypingSessionTest, BackspaceErasesFromThePreeditFirst) {
    UseStandard();
    Type(u"sh");
    EXPECT_TRUE(Press(kKeyBackSpace));
    EXPECT_EQ(Utf8(context.preedit), "с");
    EXPECT_EQ(Utf8(context.committed), "");
    Type(u"a");
    EXPECT_EQ(Utf8(context.committed), "са");
    EXPECT_EQ(Utf8(context.preedit), "");
    // Nothing left to erase in the pre-edit: the program erases its own text.
    EXPECT_FALSE(Press(kKeyBackSpace));
    // The erased text is not continued: "h" after it is a new "х", not part of "sh".
    Type(u"s");
    EXPECT_TRUE(Press(kKeyBackSpace));
    EXPECT_EQ(Utf8(context.preedit), "");
    EXPECT_FALSE(Press(kKeyBackSpace));
    Type(u"h");
    EXPECT_EQ(Utf8(context.committed + context.preedit), "сах");
}

// A Backspace can undo the key an earlier decision rested on: "a" was committed as "1"
// because "abc" cannot grow into "abz"; after "c" is erased and "z" typed, "abz" would
// convert as "2", which no longer begins with the committed "1b". The committed text
// stays and the new key starts a new text.
TEST_F(TypingSessionTest, BackspaceUnderACommittedDecisionStartsANewText) {
    core::Profile profile;
    profile.translation = {{u"a", u"1"}, {u"abz", u"2"}, {u"cd", u"3"}};
    session.Use(profile, core::Direction::TopToBottom, {});
    Type(u"abc");
    EXPECT_EQ(Utf8(context.committed), "1b");
    EXPECT_EQ(Utf8(context.preedit), "c");
    EXPECT_TRUE(Press(kKeyBackSpace));
    EXPECT_EQ(Utf8(context.preedit), "");
    EXPECT_TRUE(Type(u"zcd"));
    session.Flush();
    EXPECT_EQ(Utf8(context.committed), "1bz3");
}

TEST_F(TypingSessionTest, MarkerTypedAcrossKeysFencesThePassage) {
    UseStandard();
    Type(u"*");
    EXPECT_EQ(Utf8(context.preedit), "*");
    Type(u"*");
    EXPECT_EQ(Utf8(context.preedit), ""); // the begin marker, dropped as in the panes
    Type(u"Privet*");
    EXPECT_EQ(Utf8(context.committed), "Privet");
    EXPECT_EQ(Utf8(context.preedit), "*");
    Type(u"*da");
    session.Flush();
    EXPECT_EQ(Utf8(context.committed), "Privetда");
}

TEST_F(TypingSessionTest, CopyIgnoreWritesTheOtherSidesMarkers) {
    core::ConversionSwitches switches;
    switches.copyIgnore = true;
    UseStandard(core::Direction::TopToBottom, switches);
    Type(u"a**b**c");
    session.Flush();
    EXPECT_EQ(Utf8(context.committed), "а**b**ц");
}

TEST_F(TypingSessionTest, FocusOutLeavesThePreeditToTheContextAndStartsANewText) {
    UseStandard();
    Type(u"s");
    context.LoseFocus(session);
    EXPECT_EQ(Utf8(context.committed), "с");
    Type(u"h");
    // A new text: "h" does not join the "s" committed before the focus moved.
    EXPECT_EQ(Utf8(context.committed + context.preedit), "сх");
}

TEST_F(TypingSessionTest, KeysThatEndTheTextCommitThePreeditAndPassThrough) {
    for (const std::uint32_t key : {kKeyReturn, kKeyTab, kKeyLeft}) {
        FakeContext fake;
        TypingSession typing(fake);
        typing.Use(core::BuiltinProfileSet().profiles[0], core::Direction::TopToBottom, {});
        typing.ProcessKey('s', U's', 0);
        EXPECT_FALSE(typing.ProcessKey(key, key == kKeyReturn ? U'\r' : key == kKeyTab ? U'\t' : 0, 0));
        EXPECT_EQ(Utf8(fake.committed), "с") << key;
        EXPECT_EQ(Utf8(fake.preedit), "") << key;
        typing.ProcessKey('h', U'h', 0);
        EXPECT_EQ(Utf8(fake.committed + fake.preedit), "сх") << key;
    }
}

TEST_F(TypingSessionTest, CommandKeysPassThroughUntouched) {
    UseStandard();
    Type(u"s");
    // Modifiers pressed alone decide nothing: Shift starts a capital letter.
    EXPECT_FALSE(Press(kKeyShiftL, 0));
    EXPECT_FALSE(Press(kKeyControlL, 0));
    EXPECT_EQ(Utf8(context.preedit), "с");
    EXPECT_FALSE(Press('h', kShiftMask | kReleaseMask, U'h'));
    EXPECT_EQ(Utf8(context.preedit), "с");
    // Ctrl+C and Alt+F are the program's: the pre-edit is committed before them.
    EXPECT_FALSE(Press('c', kControlMask, U'c'));
    EXPECT_EQ(Utf8(context.committed), "с");
    EXPECT_EQ(Utf8(context.preedit), "");
    for (const std::uint32_t modifier : {kMod1Mask, kMod4Mask, kSuperMask, kMetaMask, kHyperMask})
        EXPECT_FALSE(Press('f', modifier, U'f')) << modifier;
    EXPECT_EQ(Utf8(context.committed), "с");
    // Shift and Caps Lock only choose the letter.
    EXPECT_TRUE(Press('S', kShiftMask | kLockMask, U'S'));
    EXPECT_EQ(Utf8(context.preedit), "С");
}

TEST_F(TypingSessionTest, PasswordFieldGetsTheKeysAsTyped) {
    UseStandard();
    Type(u"s");
    session.SetSecure(true);
    // What was typed before the field became secret is committed, converted.
    EXPECT_EQ(Utf8(context.committed), "с");
    EXPECT_FALSE(Type(u"shchuka"));
    EXPECT_EQ(Utf8(context.committed), "с");
    EXPECT_EQ(Utf8(context.preedit), "");
    session.SetSecure(false);
    EXPECT_TRUE(Type(u"a"));
    EXPECT_EQ(Utf8(context.committed), "са");
}

TEST_F(TypingSessionTest, SwitchedOffEveryKeyPassesThrough) {
    UseStandard();
    Type(u"s");
    session.Use(std::nullopt, core::Direction::TopToBottom, {});
    EXPECT_EQ(Utf8(context.committed), "с"); // the tail of the profile it typed through
    EXPECT_FALSE(Type(u"sh"));
    EXPECT_FALSE(session.Active());
    EXPECT_EQ(Utf8(context.committed), "с");
}

TEST_F(TypingSessionTest, ProfileChosenWhileTypingTakesTheNextKey) {
    UseStandard();
    Type(u"s");
    session.Use(core::BuiltinProfileSet().profiles[0], core::Direction::BottomToTop, {});
    EXPECT_EQ(Utf8(context.committed), "с");
    Type(u"щ");
    session.Flush();
    EXPECT_EQ(Utf8(context.committed), "сsch'");
}

TEST_F(TypingSessionTest, CharactersBeyondTheBasicPlaneAreOneKey) {
    core::Profile profile;
    profile.translation = {{u"\U0001F600", u"smile"}, {u"\U0001F600x", u"wink"}};
    session.Use(profile, core::Direction::TopToBottom, {});
    EXPECT_TRUE(Press(0x0101F600, 0, U'\U0001F600'));
    EXPECT_EQ(Utf8(context.preedit), "smile");
    EXPECT_TRUE(Press(kKeyBackSpace));
    EXPECT_EQ(Utf8(context.preedit), "");
    EXPECT_TRUE(Press(0x0101F600, 0, U'\U0001F600'));
    EXPECT_TRUE(Press('x', 0, U'x'));
    EXPECT_EQ(Utf8(context.committed), "wink");
}

} // namespace
} // namespace zelvano::ibus
