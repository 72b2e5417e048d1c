// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logic behind the two panes of the main window, free of window code: each edit of
// one pane is converted at once into the other, and the pane commands (ignore markers,
// copying, profile choice, conversion switches) and the caption and status-bar texts are
// built here. Windows reach it through the three small interfaces below.

#include "zelvano/core/engine.h"
#include "zelvano/core/profile.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zelvano::app {

struct PaneSelection {
    std::size_t start = 0;
    std::size_t end = 0; // equal to start for a caret

    friend bool operator==(const PaneSelection&, const PaneSelection&) = default;
};

// What the document needs of one text box. Text is UTF-16 with each line break a single
// CR; positions count UTF-16 units of that text.
class PaneTextBox {
public:
    virtual ~PaneTextBox() = default;
    virtual std::u16string Text() const = 0;
    virtual PaneSelection Selection() const = 0;
    // Replaces the whole text and forgets the undo history. The box then reports the
    // change synchronously, exactly as after a user edit.
    virtual void SetText(std::u16string_view text) = 0;
    virtual void SetSelection(std::size_t start, std::size_t end) = 0;
    virtual std::size_t FirstVisibleLine() const = 0;
    virtual void ScrollLines(std::ptrdiff_t lines) = 0;
    // Characters of the text, a line break counting as two (see WindowTextLength below).
    virtual std::size_t WindowTextLength() const = 0;
    virtual bool HasFocus() const = 0;
};

// The view options the document reads.
struct PaneViewOptions {
    bool scrollText = true;
    bool captionProfile = true;
    bool captionSymbolCount = false;
    bool statusSymbolCount = true;
};

// The program state beyond the profiles that the document reads and writes: the
// conversion switches of the settings, the view options, the slot names and the
// application title in the interface language. The current profile is the ProfileSet's
// own `current`, held nowhere else.
class PaneContext {
public:
    virtual ~PaneContext() = default;
    virtual core::ConversionSwitches Switches() const = 0;
    virtual void SetSwitches(const core::ConversionSwitches& switches) = 0;
    virtual PaneViewOptions ViewOptions() const = 0;
    virtual std::string ProfileName(std::size_t slot) const = 0; // UTF-8
    virtual std::string ApplicationTitle() const = 0;            // UTF-8
};

// Status-bar panes 32823 (top language), 32824 (bottom language), 32780 (profile name).
using StatusTexts = std::array<std::string, 3>;

// Where the document shows what it builds.
class PaneView {
public:
    virtual ~PaneView() = default;
    virtual void ShowStatusTexts(const StatusTexts& texts) = 0;
    virtual void ShowCaption(const std::string& caption) = 0;
    virtual void ShowGroupTitles(const std::string& top, const std::string& bottom) = 0;
};

enum class ConversionSwitch { Transliteration, Ignore, IgnoreText, CopyIgnore };

class PaneDocument {
public:
    // Refers to, and owns none of, its arguments; each must outlive the document.
    PaneDocument(PaneTextBox& top, PaneTextBox& bottom, core::ProfileSet& profiles, PaneContext& context,
                 PaneView& view);

    // Change notification of a pane: converts it into the other pane.
    void OnPaneEdited(core::PaneSide side);
    // Characters of the top and bottom pane as WindowTextLength counts them.
    using Counts = std::array<std::size_t, 2>;

    // The source pane's whole text, converted, replaces the other pane's text. Returns the
    // counts of both texts, taken from the texts in hand.
    Counts ConvertPane(core::PaneSide source);
    // ConvertPane from the top pane when it has the focus, else from the bottom pane.
    void ReconvertFromFocus();

    void InsertIgnore();
    void RemoveIgnore();
    // Copies one pane unchanged into the other and leaves Transliteration off.
    void CopyPane(core::Direction direction);
    void SelectProfile(std::size_t index);
    void NextProfile();
    void ToggleSwitch(ConversionSwitch member);

    void RefreshCounts();
    StatusTexts StatusPaneTexts() const;
    std::string CaptionText() const;
    std::size_t SymbolCount(core::PaneSide side) const;

    // Puts texts into the panes as they are, without converting them (start-up and the
    // re-creation of the text boxes).
    void PutTextsUnconverted(std::u16string_view top, std::u16string_view bottom);

    bool Converting() const { return converting_; }
    const core::Profile& CurrentProfile() const { return profiles_.Current(); }
    std::size_t CurrentProfileIndex() const { return profiles_.current; }

private:
    enum class MarkerEdit { Insert, Remove };
    void EditMarkers(MarkerEdit edit);
    PaneTextBox& Box(core::PaneSide side) const { return side == core::PaneSide::Top ? top_ : bottom_; }
    void SetTextSilently(PaneTextBox& box, std::u16string_view text);
    void ShowProfile();
    void ShowCounts(const Counts& counts);
    // The counts read from the boxes, or zeros when no view option shows them.
    Counts BoxCounts() const;
    StatusTexts StatusTextsWith(const Counts& counts) const;
    std::string CaptionWith(const Counts& counts) const;

    PaneTextBox& top_;
    PaneTextBox& bottom_;
    core::ProfileSet& profiles_;
    PaneContext& context_;
    PaneView& view_;
    core::ConversionCache conversions_;
    // Set while the document writes a pane: the box's change notification, which arrives
    // before the write returns, then converts nothing.
    bool converting_ = false;
};

// A label such as "Translit -> Cyrillic": the source language, " -> ", the target language.
std::string DirectionLabel(const core::Profile& profile, core::Direction direction);

// Length of a pane's text as a window text: one per character (a surrogate pair is one
// character), a line break (CR, LF or CR LF) counting as two.
std::size_t WindowTextLength(std::u16string_view text);

} // namespace zelvano::app
