// SPDX-License-Identifier: GPL-3.0-or-later
#include "naive_engine.h"

namespace zelvano::testing {
namespace {

struct NaiveRun {
    std::u16string_view text;
    core::Direction direction;
    const core::Profile& profile;
    const core::ConversionSwitches& switches;
    std::size_t K;
    std::size_t T;
    std::size_t p = 0;
    std::u16string out;

    bool AtEnd() const { return p >= text.size(); }

    const std::u16string& SourceMarker(bool begin) const {
        const std::size_t side = direction == core::Direction::TopToBottom ? 0 : 1;
        return profile.markers[2 * side + (begin ? 0 : 1)];
    }
    const std::u16string& TargetMarker(bool begin) const {
        const std::size_t side = direction == core::Direction::TopToBottom ? 1 : 0;
        return profile.markers[2 * side + (begin ? 0 : 1)];
    }

    bool MarkerStep() {
        if (AtEnd())
            return true;
        const std::u16string& bin = SourceMarker(true);
        const std::u16string& ein = SourceMarker(false);
        if (!core::MatchesAt(text, p, bin))
            return false;
        p += bin.size();
        if (switches.copyIgnore)
            out += TargetMarker(true);
        while (!AtEnd() && !core::MatchesAt(text, p, ein)) {
            out.push_back(text[p]);
            ++p;
        }
        if (AtEnd())
            return true;
        p += ein.size();
        if (switches.copyIgnore)
            out += TargetMarker(false);
        if (AtEnd())
            return true;
        return false;
    }

    bool IgnoreTextStep() {
        if (AtEnd())
            return true;
        const std::uint32_t bit = core::DirectionBit(direction);
        for (std::size_t n = T; n >= 1; --n) {
            for (const auto& entry : profile.ignoreText) {
                if ((entry.directions & bit) == 0 || entry.text.size() != n)
                    continue;
                if (core::MatchesAt(text, p, entry.text)) {
                    out += entry.text;
                    p += n;
                    return true;
                }
            }
        }
        return false;
    }

    bool TableStep() {
        if (AtEnd())
            return true;
        const std::uint32_t bit = core::DirectionBit(direction);
        for (std::size_t n = K; n >= 1; --n) {
            // A context row that applies wins over a plain row with a key of the same length.
            for (const auto& context : profile.contextRows) {
                const auto& row = context.pair;
                const auto& key = direction == core::Direction::TopToBottom ? row.top : row.bottom;
                const auto& replacement = direction == core::Direction::TopToBottom ? row.bottom : row.top;
                if ((row.directions & bit) == 0 || key.size() != n || !core::MatchesAt(text, p, key))
                    continue;
                const bool atStart = p == 0;
                const bool listed = !atStart && context.characters.find(text[p - 1]) != std::u16string::npos;
                if (listed != (context.after == core::ContextRow::After::OneOf))
                    continue;
                out += replacement;
                p += n;
                return true;
            }
            for (const auto& row : profile.translation) {
                const auto& key = direction == core::Direction::TopToBottom ? row.top : row.bottom;
                const auto& replacement = direction == core::Direction::TopToBottom ? row.bottom : row.top;
                if ((row.directions & bit) == 0 || key.size() != n)
                    continue;
                if (core::MatchesAt(text, p, key)) {
                    out += replacement;
                    p += n;
                    return true;
                }
            }
        }
        return false;
    }
};

} // namespace

std::u16string NaiveConvert(std::u16string_view text, core::Direction direction, const core::Profile& profile,
                            const core::ConversionSwitches& switches) {
    const auto nul = text.find(u'\0');
    if (nul != std::u16string_view::npos)
        text = text.substr(0, nul);
    if (text.empty())
        return {};
    if (core::RowCount(profile) == 0)
        return std::u16string(text);
    NaiveRun run{
        text, direction, profile, switches, core::MaxKeyLength(profile, direction), core::MaxIgnoreTextLength(profile),
        0,    {}};
    while (!run.AtEnd()) {
        if (switches.useIgnore && run.MarkerStep())
            continue;
        if (switches.useIgnoreText && run.IgnoreTextStep())
            continue;
        if (switches.useTransliteration && run.TableStep())
            continue;
        run.out.push_back(text[run.p]);
        ++run.p;
    }
    return run.out;
}

} // namespace zelvano::testing
