// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/app/pane_document.h"

#include "zelvano/core/marker_editing.h"

#include <algorithm>
#include <new>
#include <optional>

namespace zelvano::app {
namespace {

core::Direction DirectionFrom(core::PaneSide source) {
    return source == core::PaneSide::Top ? core::Direction::TopToBottom : core::Direction::BottomToTop;
}

core::PaneSide Other(core::PaneSide side) {
    return side == core::PaneSide::Top ? core::PaneSide::Bottom : core::PaneSide::Top;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::size_t WindowTextLength(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            count += 2;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++count;
            ++i;
        } else {
            ++count;
        }
    }
    return count;
}

std::string DirectionLabel(const core::Profile& profile, core::Direction direction) {
    return direction == core::Direction::TopToBottom ? profile.LangTop + " -> " + profile.LangBottom
                                                     : profile.LangBottom + " -> " + profile.LangTop;
}

PaneDocument::PaneDocument(PaneTextBox& top, PaneTextBox& bottom, core::ProfileSet& profiles, PaneContext& context,
                           PaneView& view)
    : top_(top), bottom_(bottom), profiles_(profiles), context_(context), view_(view) {}

// The box reports the new text before SetText returns; while `converting_` is set that
// notification converts nothing back. Only this flag guards the write: the user's
// Transliteration switch is never touched for it.
void PaneDocument::SetTextSilently(PaneTextBox& box, std::u16string_view text) {
    const bool outer = converting_;
    converting_ = true;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{converting_, outer};
    box.SetText(text);
}

PaneDocument::Counts PaneDocument::ConvertPane(core::PaneSide source) {
    const std::u16string text = Box(source).Text();
    const std::u16string converted =
        conversions_.For(profiles_.Current(), DirectionFrom(source), context_.Switches()).Convert(text);
    SetTextSilently(Box(Other(source)), converted);
    Counts counts;
    counts[source == core::PaneSide::Top ? 0 : 1] = WindowTextLength(text);
    counts[source == core::PaneSide::Top ? 1 : 0] = WindowTextLength(converted);
    return counts;
}

void PaneDocument::OnPaneEdited(core::PaneSide side) {
    if (!context_.Switches().useTransliteration || converting_)
        return;
    std::optional<Counts> counts;
    try {
        counts = ConvertPane(side);
        if (context_.ViewOptions().scrollText) {
            const std::size_t line = Box(side).FirstVisibleLine();
            Box(Other(side)).ScrollLines(static_cast<std::ptrdiff_t>(line));
        }
    } catch (const std::bad_alloc&) {
        // The conversion is abandoned; both panes keep what they hold.
    }
    ShowCounts(counts ? *counts : BoxCounts());
}

void PaneDocument::ReconvertFromFocus() {
    try {
        ConvertPane(top_.HasFocus() ? core::PaneSide::Top : core::PaneSide::Bottom);
    } catch (const std::bad_alloc&) {
    }
}

void PaneDocument::InsertIgnore() {
    EditMarkers(MarkerEdit::Insert);
}
void PaneDocument::RemoveIgnore() {
    EditMarkers(MarkerEdit::Remove);
}

void PaneDocument::EditMarkers(MarkerEdit edit) {
    core::PaneSide side;
    if (top_.HasFocus()) {
        side = core::PaneSide::Top;
    } else if (bottom_.HasFocus()) {
        side = core::PaneSide::Bottom;
    } else {
        return;
    }
    PaneTextBox& box = Box(side);
    const core::Profile& profile = profiles_.Current();
    try {
        const std::u16string text = box.Text();
        const PaneSelection selection = box.Selection();
        const std::size_t a = std::min({selection.start, selection.end, text.size()});
        const std::size_t b = std::min(std::max(selection.start, selection.end), text.size());
        const std::u16string_view view(text);
        std::u16string composed;
        PaneSelection after;
        if (a == b) {
            const std::u16string x = edit == MarkerEdit::Insert
                                         ? core::ToggleIgnoreMarker(view.substr(0, a), side, profile)
                                         : core::RemoveLastIgnoreMarker(view.substr(0, a), side, profile);
            composed.reserve(x.size() + text.size() - a);
            composed.append(x).append(view.substr(a));
            after = {x.size(), x.size()};
        } else {
            const std::u16string_view middle = view.substr(a, b - a);
            const std::u16string x = edit == MarkerEdit::Insert ? core::InsertIgnoreMarkers(middle, side, profile)
                                                                : core::RemoveIgnoreMarkers(middle, side, profile);
            composed.reserve(a + x.size() + text.size() - b);
            composed.append(view.substr(0, a)).append(x).append(view.substr(b));
            after = {a, a + x.size()};
        }
        // Setting the text raises the pane's change notification: with Transliteration on,
        // the other pane is reconverted from this one.
        box.SetText(composed);
        box.SetSelection(after.start, after.end);
    } catch (const std::bad_alloc&) {
    }
    RefreshCounts();
}

void PaneDocument::CopyPane(core::Direction direction) {
    core::ConversionSwitches switches = context_.Switches();
    switches.useTransliteration = false;
    context_.SetSwitches(switches);
    const core::PaneSide source =
        direction == core::Direction::TopToBottom ? core::PaneSide::Top : core::PaneSide::Bottom;
    try {
        Box(Other(source)).SetText(Box(source).Text());
    } catch (const std::bad_alloc&) {
    }
    RefreshCounts();
}

void PaneDocument::SelectProfile(std::size_t index) {
    if (index >= core::kProfileSlotCount)
        return;
    profiles_.current = index;
    ReconvertFromFocus();
    ShowProfile();
}

void PaneDocument::NextProfile() {
    SelectProfile((profiles_.current + 1) % core::kProfileSlotCount);
}

void PaneDocument::ShowProfile() {
    view_.ShowStatusTexts(StatusPaneTexts());
    view_.ShowCaption(CaptionText());
    const core::Profile& profile = profiles_.Current();
    view_.ShowGroupTitles(profile.LangTop, profile.LangBottom);
}

void PaneDocument::ToggleSwitch(ConversionSwitch member) {
    core::ConversionSwitches switches = context_.Switches();
    switch (member) {
    case ConversionSwitch::Transliteration:
        switches.useTransliteration = !switches.useTransliteration;
        break;
    case ConversionSwitch::Ignore:
        switches.useIgnore = !switches.useIgnore;
        break;
    case ConversionSwitch::IgnoreText:
        switches.useIgnoreText = !switches.useIgnoreText;
        break;
    case ConversionSwitch::CopyIgnore:
        switches.copyIgnore = !switches.copyIgnore;
        break;
    }
    context_.SetSwitches(switches);
    ReconvertFromFocus();
    RefreshCounts();
}

void PaneDocument::RefreshCounts() {
    ShowCounts(BoxCounts());
}

// Counts are read from the boxes only where a view option shows them: reading a box's
// text copies all of it.
void PaneDocument::ShowCounts(const Counts& counts) {
    view_.ShowStatusTexts(StatusTextsWith(counts));
    if (context_.ViewOptions().captionSymbolCount)
        view_.ShowCaption(CaptionWith(counts));
}

PaneDocument::Counts PaneDocument::BoxCounts() const {
    const PaneViewOptions options = context_.ViewOptions();
    if (!options.statusSymbolCount && !options.captionSymbolCount)
        return {};
    return {SymbolCount(core::PaneSide::Top), SymbolCount(core::PaneSide::Bottom)};
}

std::size_t PaneDocument::SymbolCount(core::PaneSide side) const {
    return Box(side).WindowTextLength();
}

StatusTexts PaneDocument::StatusPaneTexts() const {
    return StatusTextsWith(BoxCounts());
}

StatusTexts PaneDocument::StatusTextsWith(const Counts& counts) const {
    const core::Profile& profile = profiles_.Current();
    StatusTexts texts{profile.LangTop, profile.LangBottom, context_.ProfileName(profiles_.current)};
    if (context_.ViewOptions().statusSymbolCount) {
        texts[0] += " - " + std::to_string(counts[0]);
        texts[1] += " - " + std::to_string(counts[1]);
    }
    return texts;
}

std::string PaneDocument::CaptionText() const {
    return CaptionWith(BoxCounts());
}

std::string PaneDocument::CaptionWith(const Counts& counts) const {
    const PaneViewOptions options = context_.ViewOptions();
    const core::Profile& profile = profiles_.Current();
    std::string caption = context_.ApplicationTitle();
    if (options.captionProfile)
        caption += " - " + context_.ProfileName(profiles_.current);
    if (options.captionSymbolCount) {
        caption += " - " + profile.LangTop + " - " + std::to_string(counts[0]) + " , " + profile.LangBottom + " - " +
                   std::to_string(counts[1]);
    }
    return caption;
}

void PaneDocument::PutTextsUnconverted(std::u16string_view top, std::u16string_view bottom) {
    SetTextSilently(top_, top);
    SetTextSilently(bottom_, bottom);
}

} // namespace zelvano::app
