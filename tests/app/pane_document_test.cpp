// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/app/pane_document.h"

#include "test_text.h"
#include "zelvano/core/builtin_profiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zelvano::app {
namespace {

using zelvano::testing::Utf8;

// A text box in memory. Setting its text reports the change synchronously, as a real box does.
class FakeBox : public PaneTextBox {
public:
    std::u16string Text() const override { return text; }
    PaneSelection Selection() const override { return selection; }
    void SetText(std::u16string_view t) override {
        text = std::u16string(t);
        selection = {0, 0};
        ++setTextCalls;
        if (onChange)
            onChange();
    }
    void SetSelection(std::size_t start, std::size_t end) override { selection = {start, end}; }
    std::size_t FirstVisibleLine() const override { return firstVisibleLine; }
    void ScrollLines(std::ptrdiff_t lines) override { scrolledBy += lines; }
    std::size_t WindowTextLength() const override { return app::WindowTextLength(text); }
    bool HasFocus() const override { return focused; }

    // A user edit: the text changes, then the box reports it.
    void Type(std::u16string_view t) {
        text = std::u16string(t);
        if (onChange)
            onChange();
    }

    std::u16string text;
    PaneSelection selection;
    std::size_t firstVisibleLine = 0;
    std::ptrdiff_t scrolledBy = 0;
    bool focused = false;
    int setTextCalls = 0;
    std::function<void()> onChange;
};

class FakeContext : public PaneContext {
public:
    core::ConversionSwitches Switches() const override { return switches; }
    void SetSwitches(const core::ConversionSwitches& s) override { switches = s; }
    PaneViewOptions ViewOptions() const override { return options; }
    std::string ProfileName(std::size_t slot) const override { return std::string(core::BuiltinProfileName(slot)); }
    std::string ApplicationTitle() const override { return "Zelvano"; }

    core::ConversionSwitches switches;
    PaneViewOptions options;
};

class FakeView : public PaneView {
public:
    void ShowStatusTexts(const StatusTexts& texts) override {
        status = texts;
        ++statusCalls;
    }
    void ShowCaption(const std::string& c) override { caption = c; }
    void ShowGroupTitles(const std::string& top, const std::string& bottom) override { titles = {top, bottom}; }

    StatusTexts status;
    int statusCalls = 0;
    std::string caption;
    std::array<std::string, 2> titles;
};

class PaneDocumentTest : public ::testing::Test {
protected:
    PaneDocumentTest() : profiles(core::BuiltinProfileSet()), doc(top, bottom, profiles, context, view) {
        top.onChange = [this] { doc.OnPaneEdited(core::PaneSide::Top); };
        bottom.onChange = [this] { doc.OnPaneEdited(core::PaneSide::Bottom); };
    }

    std::u16string Expected(std::u16string_view text, core::Direction d) const {
        return core::Convert(text, d, profiles.Current(), context.switches);
    }

    FakeBox top;
    FakeBox bottom;
    FakeContext context;
    FakeView view;
    core::ProfileSet profiles;
    PaneDocument doc;
};

TEST_F(PaneDocumentTest, EditingTheTopPaneRebuildsTheBottomPaneWithoutConvertingBack) {
    top.focused = true;
    bool convertingDuringWrite = false;
    bool switchDuringWrite = false;
    bottom.onChange = [this, &convertingDuringWrite, &switchDuringWrite] {
        convertingDuringWrite = doc.Converting();
        switchDuringWrite = context.switches.useTransliteration;
        doc.OnPaneEdited(core::PaneSide::Bottom);
    };
    top.Type(u"Privet, mir!");
    EXPECT_EQ(Utf8(bottom.text), "Привет, мир!");
    EXPECT_EQ(bottom.setTextCalls, 1);
    EXPECT_EQ(top.setTextCalls, 0) << "the bottom pane's own notification converted back";
    EXPECT_TRUE(convertingDuringWrite);
    EXPECT_TRUE(switchDuringWrite) << "the user's Transliteration switch was turned off to guard the write";
    EXPECT_FALSE(doc.Converting());
    EXPECT_TRUE(context.switches.useTransliteration) << "the switch held off during the write was not restored";
    EXPECT_EQ(view.status[0], "Translit - 12");
    EXPECT_EQ(view.status[1], "Cyrillic - 12");
    EXPECT_EQ(view.status[2], "Standard");
}

TEST_F(PaneDocumentTest, EditingTheBottomPaneConvertsBottomToTop) {
    bottom.Type(u"Привет");
    EXPECT_EQ(top.text, Expected(u"Привет", core::Direction::BottomToTop));
    EXPECT_EQ(Utf8(top.text), "Privet");
    EXPECT_EQ(bottom.setTextCalls, 0);
}

// The conversion is compiled once and kept; each kind of edit to the current profile, and
// a change of switches, must still show on the very next keystroke.
TEST_F(PaneDocumentTest, AnEditOfTheProfileTakesEffectOnTheNextKeystroke) {
    const struct {
        const char* name;
        void (*edit)(core::Profile&, core::ConversionSwitches&);
        std::string expected; // the bottom pane after typing "shchi **x** y"
    } cases[] = {
        {"none", [](core::Profile&, core::ConversionSwitches&) {}, "шчи x й"},
        {"a replacement",
         [](core::Profile& p, core::ConversionSwitches&) {
             p.translation.insert(p.translation.begin(), {u"y", u"ы"});
         },
         "шчи x ы"},
        {"every row removed", [](core::Profile& p, core::ConversionSwitches&) { p.translation.clear(); },
         "shchi **x** y"},
        {"the markers", [](core::Profile& p, core::ConversionSwitches&) { p.markers[0] = u"##"; }, "шчи **х** й"},
        {"an ignore text", [](core::Profile& p, core::ConversionSwitches&) { p.ignoreText.push_back({u"shchi"}); },
         "shchi x й"},
        {"a context row",
         [](core::Profile& p, core::ConversionSwitches&) {
             p.contextRows.push_back({core::ContextRow::After::OneOf, u" ", {u"y", u"Y"}});
         },
         "шчи x Y"},
        {"the ignore switch", [](core::Profile&, core::ConversionSwitches& s) { s.useIgnore = false; }, "шчи **х** й"},
    };
    top.focused = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        profiles.profiles[0] = core::BuiltinProfile(0);
        context.switches = core::ConversionSwitches{};
        top.Type(u"shchi **x** y"); // compiles the profile as it was
        c.edit(profiles.profiles[0], context.switches);
        top.Type(u"shchi **x** y");
        EXPECT_EQ(Utf8(bottom.text), c.expected);
        EXPECT_EQ(bottom.text, Expected(top.text, core::Direction::TopToBottom));
    }
}

// On a keystroke the counts come from the texts the conversion had in hand; they must be
// the counts the boxes themselves give.
TEST_F(PaneDocumentTest, CountsAfterAKeystrokeAreThoseOfThePanes) {
    const std::u16string texts[] = {u"", u"abc", u"a\rb\r\nc", u"shch\U0001F600", u"**x\r**"};
    context.options.captionSymbolCount = true;
    for (const auto& text : texts) {
        for (const core::PaneSide side : {core::PaneSide::Top, core::PaneSide::Bottom}) {
            (side == core::PaneSide::Top ? top : bottom).Type(text);
            SCOPED_TRACE(Utf8(text));
            const std::string topCount = std::to_string(top.WindowTextLength());
            const std::string bottomCount = std::to_string(bottom.WindowTextLength());
            EXPECT_EQ(view.status[0], "Translit - " + topCount);
            EXPECT_EQ(view.status[1], "Cyrillic - " + bottomCount);
            EXPECT_EQ(view.caption, "Zelvano - Standard - Translit - " + topCount + " , Cyrillic - " + bottomCount);
        }
    }
}

TEST_F(PaneDocumentTest, WithTransliterationOffAnEditChangesNothingElse) {
    top.Type(u"abc");
    const auto bottomBefore = bottom.text;
    const auto status = view.status;
    const int statusCalls = view.statusCalls;
    context.switches.useTransliteration = false;
    top.Type(u"abcdef");
    EXPECT_EQ(bottom.text, bottomBefore);
    EXPECT_EQ(view.statusCalls, statusCalls) << "counts must keep their old values until the next refresh";
    EXPECT_EQ(view.status, status);
}

TEST_F(PaneDocumentTest, TogglingTransliterationOffReconvertsWithOnlyTheIgnoreHandling) {
    top.focused = true;
    top.Type(u"ab **cd** ef");
    doc.ToggleSwitch(ConversionSwitch::Transliteration);
    EXPECT_FALSE(context.switches.useTransliteration);
    EXPECT_EQ(bottom.text, Expected(u"ab **cd** ef", core::Direction::TopToBottom));
    EXPECT_EQ(Utf8(bottom.text), "ab cd ef");

    doc.ToggleSwitch(ConversionSwitch::CopyIgnore);
    EXPECT_TRUE(context.switches.copyIgnore);
    EXPECT_EQ(Utf8(bottom.text), "ab **cd** ef");
}

TEST_F(PaneDocumentTest, ReconvertingWithoutFocusConvertsFromTheBottomPane) {
    top.text = u"keep";
    bottom.Type(u"мир");
    top.text = u"stale";
    doc.SelectProfile(0); // a profile chosen from the tray while the window is hidden
    EXPECT_EQ(Utf8(top.text), "mir");
}

TEST_F(PaneDocumentTest, SelectProfileReconvertsFromTheFocusedPaneAndShowsTheProfile) {
    top.focused = true;
    top.Type(u"ghbdtn");
    doc.SelectProfile(4); // QWER: text typed in the wrong keyboard layout
    EXPECT_EQ(profiles.current, 4u);
    EXPECT_EQ(bottom.text,
              core::Convert(u"ghbdtn", core::Direction::TopToBottom, profiles.profiles[4], context.switches));
    EXPECT_EQ(Utf8(bottom.text), "привет");
    EXPECT_EQ(view.titles[0], profiles.profiles[4].LangTop);
    EXPECT_EQ(view.titles[1], profiles.profiles[4].LangBottom);
    EXPECT_EQ(view.caption, "Zelvano - QWER");
    EXPECT_EQ(view.status[2], "QWER");

    doc.SelectProfile(10); // out of range: ignored
    EXPECT_EQ(profiles.current, 4u);
}

TEST_F(PaneDocumentTest, NextProfileWrapsFromTheTenthToTheFirst) {
    doc.SelectProfile(8);
    doc.NextProfile();
    EXPECT_EQ(profiles.current, 9u);
    doc.NextProfile();
    EXPECT_EQ(profiles.current, 0u);
    EXPECT_EQ(view.caption, "Zelvano - Standard");
}

TEST_F(PaneDocumentTest, InsertIgnoreAtTheCaretKeepsTheTextAfterIt) {
    top.focused = true;
    top.Type(u"abc");
    top.selection = {0, 0};
    doc.InsertIgnore();
    EXPECT_EQ(Utf8(top.text), "**abc");
    EXPECT_EQ(top.selection, (PaneSelection{2, 2}));
    EXPECT_EQ(bottom.text, Expected(u"**abc", core::Direction::TopToBottom)) << "the other pane was not reconverted";

    top.selection = {5, 5};
    doc.InsertIgnore();
    EXPECT_EQ(Utf8(top.text), "**abc**");
    EXPECT_EQ(top.selection, (PaneSelection{7, 7}));
    EXPECT_EQ(Utf8(bottom.text), "abc");

    top.selection = {7, 7};
    doc.RemoveIgnore();
    EXPECT_EQ(Utf8(top.text), "**abc");
    EXPECT_EQ(top.selection, (PaneSelection{5, 5}));
}

TEST_F(PaneDocumentTest, MarkersOnASelectionLeaveExactlyTheProcessedTextSelected) {
    bottom.focused = true;
    bottom.Type(u"да hello мир");
    bottom.selection = {3, 12};
    doc.InsertIgnore();
    EXPECT_EQ(Utf8(bottom.text), "да hello **мир**");
    EXPECT_EQ(bottom.selection, (PaneSelection{3, 16}));
    EXPECT_EQ(top.text, Expected(bottom.text, core::Direction::BottomToTop));

    // A selection given end first is the same selection.
    bottom.selection = {16, 0};
    doc.RemoveIgnore();
    EXPECT_EQ(Utf8(bottom.text), "да hello мир");
    EXPECT_EQ(bottom.selection, (PaneSelection{0, 12}));

    // A selection reaching past the end is cut at the end.
    bottom.selection = {9, 400};
    doc.InsertIgnore();
    EXPECT_EQ(Utf8(bottom.text), "да hello **мир**");
}

TEST_F(PaneDocumentTest, MarkerCommandsNeedAFocusedPane) {
    top.Type(u"abc");
    top.selection = {0, 3};
    const int statusCalls = view.statusCalls;
    doc.InsertIgnore();
    doc.RemoveIgnore();
    EXPECT_EQ(Utf8(top.text), "abc");
    EXPECT_EQ(top.setTextCalls, 0);
    EXPECT_EQ(view.statusCalls, statusCalls);
}

TEST_F(PaneDocumentTest, CopyPaneCopiesUnchangedAndLeavesTransliterationOff) {
    top.focused = true;
    top.Type(u"Privet");
    doc.CopyPane(core::Direction::TopToBottom);
    EXPECT_EQ(bottom.text, top.text);
    EXPECT_FALSE(context.switches.useTransliteration);
    EXPECT_EQ(view.status[1], "Cyrillic - 6");

    top.Type(u"Privet!");
    bottom.Type(u"other");
    EXPECT_EQ(Utf8(top.text), "Privet!");
    EXPECT_EQ(Utf8(bottom.text), "other");

    top.Type(u"");
    doc.CopyPane(core::Direction::BottomToTop);
    EXPECT_EQ(Utf8(top.text), "other");
    bottom.Type(u"");
    doc.CopyPane(core::Direction::BottomToTop);
    EXPECT_TRUE(top.text.empty()) << "an empty source empties the target";
}

TEST_F(PaneDocumentTest, CaptionAndStatusTexts) {
    struct Case {
        bool captionProfile;
        bool captionSymbolCount;
        bool statusSymbolCount;
        std::u16string topText;
        std::u16string bottomText;
        std::string caption;
        StatusTexts status;
    };
    const Case cases[] = {
        {true,
         true,
         true,
         u"abcdefghijkl",
         u"абвгдеёжзийк",
         "Zelvano - Standard - Translit - 12 , Cyrillic - 12",
         {"Translit - 12", "Cyrillic - 12", "Standard"}},
        {false, false, true, u"abc", u"", "Zelvano", {"Translit - 3", "Cyrillic - 0", "Standard"}},
        {false,
         true,
         false,
         u"abc\rdef",
         u"абв\r\nгде",
         "Zelvano - Translit - 8 , Cyrillic - 8",
         {"Translit", "Cyrillic", "Standard"}},
    };
    context.switches.useTransliteration = false;
    for (const auto& c : cases) {
        context.options.captionProfile = c.captionProfile;
        context.options.captionSymbolCount = c.captionSymbolCount;
        context.options.statusSymbolCount = c.statusSymbolCount;
        top.text = c.topText;
        bottom.text = c.bottomText;
        EXPECT_EQ(doc.CaptionText(), c.caption);
        EXPECT_EQ(doc.StatusPaneTexts(), c.status);
    }
    // The caption follows a refresh only while it shows the counts.
    view.caption = "old";
    context.options.captionSymbolCount = false;
    doc.RefreshCounts();
    EXPECT_EQ(view.caption, "old");
    context.options.captionSymbolCount = true;
    doc.RefreshCounts();
    EXPECT_EQ(view.caption, "Zelvano - Translit - 8 , Cyrillic - 8");
}

TEST(WindowTextLength, CountsCharactersAndLineBreaksAsTwo) {
    EXPECT_EQ(WindowTextLength(u""), 0u);
    EXPECT_EQ(WindowTextLength(u"abc\rdef"), 8u);
    EXPECT_EQ(WindowTextLength(u"abc\r\ndef"), 8u);
    EXPECT_EQ(WindowTextLength(u"abc\ndef\n"), 10u);
    EXPECT_EQ(WindowTextLength(u"мир"), 3u) << "a Cyrillic letter is one character";
    EXPECT_EQ(WindowTextLength(u"a\U0001F600b"), 3u) << "a surrogate pair is one character";
    EXPECT_EQ(WindowTextLength(std::u16string(1, char16_t{0xD800})), 1u);
}

TEST(DirectionLabel, JoinsTheLanguagesInTheDirectionOfConversion) {
    const core::Profile& p = core::BuiltinProfile(0);
    EXPECT_EQ(DirectionLabel(p, core::Direction::TopToBottom), "Translit -> Cyrillic");
    EXPECT_EQ(DirectionLabel(p, core::Direction::BottomToTop), "Cyrillic -> Translit");
}

TEST_F(PaneDocumentTest, ScrollTextAlignsTheFirstVisibleLines) {
    top.firstVisibleLine = 40;
    top.Type(u"deep edit");
    EXPECT_EQ(bottom.scrolledBy, 40);
    context.options.scrollText = false;
    top.Type(u"deeper edit");
    EXPECT_EQ(bottom.scrolledBy, 40);
}

TEST_F(PaneDocumentTest, TextsPutUnconvertedAppearAsStored) {
    doc.PutTextsUnconverted(u"top text", u"нижний");
    EXPECT_EQ(Utf8(top.text), "top text");
    EXPECT_EQ(Utf8(bottom.text), "нижний");
    EXPECT_TRUE(context.switches.useTransliteration);

    context.switches.useTransliteration = false;
    doc.PutTextsUnconverted(u"a", u"b");
    EXPECT_FALSE(context.switches.useTransliteration);
}

TEST_F(PaneDocumentTest, AnExceptionInsideAnEditClearsConverting) {
    bottom.onChange = [] { throw std::bad_alloc(); };
    top.Type(u"abc");
    EXPECT_FALSE(doc.Converting());
    EXPECT_TRUE(context.switches.useTransliteration);
}

} // namespace
} // namespace zelvano::app
