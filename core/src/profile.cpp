// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/profile.h"

#include "zelvano/core/builtin_profiles.h"

#include <algorithm>

namespace zelvano::core {

int CompareStrings(std::u16string_view x, std::u16string_view y) {
    const std::size_t common = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const int c = CompareChars(x[i], y[i]); c != 0)
            return c;
    }
    if (x.size() == y.size())
        return 0;
    return x.size() < y.size() ? -1 : 1;
}

bool MatchesAt(std::u16string_view text, std::size_t position, std::u16string_view s) {
    if (position > text.size() || text.size() - position < s.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (CompareChars(text[position + i], s[i]) != 0)
            return false;
    }
    return true;
}

bool PairsEqual(const TranslationPair& p, const TranslationPair& q) {
    return CompareStrings(p.top, q.top) == 0 && CompareStrings(p.bottom, q.bottom) == 0;
}

std::size_t RowCount(const Profile& profile) {
    return profile.translation.size();
}

std::size_t MaxKeyLength(const Profile& profile, Direction direction) {
    std::size_t longest = 0;
    for (const auto& row : profile.translation)
        longest = std::max(longest, KeyOf(row, direction).size());
    for (const auto& row : profile.contextRows)
        longest = std::max(longest, KeyOf(row.pair, direction).size());
    return longest;
}

std::size_t MaxReplacementLength(const Profile& profile, Direction direction) {
    std::size_t longest = 0;
    for (const auto& row : profile.translation)
        longest = std::max(longest, ReplacementOf(row, direction).size());
    for (const auto& row : profile.contextRows)
        longest = std::max(longest, ReplacementOf(row.pair, direction).size());
    return longest;
}

std::size_t MaxMarkerLength(const Profile& profile) {
    std::size_t longest = 0;
    for (const auto& m : profile.markers.marker)
        longest = std::max(longest, m.size());
    return longest;
}

std::size_t MaxIgnoreTextLength(const Profile& profile) {
    std::size_t longest = 0;
    for (const auto& entry : profile.ignoreText)
        longest = std::max(longest, entry.text.size());
    return longest;
}

void ResetLanguages(std::size_t slot, Profile& profile) {
    const Profile& builtin = BuiltinProfile(slot);
    profile.LangTop = builtin.LangTop;
    profile.LangBottom = builtin.LangBottom;
}

void ResetTranslation(std::size_t slot, Profile& profile) {
    profile.translation = BuiltinProfile(slot).translation;
    profile.contextRows = BuiltinProfile(slot).contextRows;
}

void ResetIgnoreMarkers(std::size_t slot, Profile& profile) {
    profile.markers = BuiltinProfile(slot).markers;
}

void ResetIgnoreText(std::size_t slot, Profile& profile) {
    profile.ignoreText = BuiltinProfile(slot).ignoreText;
}

} // namespace zelvano::core
