// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/marker_editing.h"

#include "text_end.h"

#include <algorithm>
#include <vector>

namespace zelvano::core {
namespace {

using detail::UpToFirstNul;

// The first characters of the non-empty strings of one side over all rows.
class LetterSet {
public:
    LetterSet(const Profile& profile, PaneSide side) {
        for (const auto& row : profile.translation) {
            const auto& s = side == PaneSide::Top ? row.top : row.bottom;
            if (!s.empty())
                letters_.push_back(s[0]);
        }
        std::sort(letters_.begin(), letters_.end());
        letters_.erase(std::unique(letters_.begin(), letters_.end()), letters_.end());
    }
    bool Contains(char16_t c) const { return std::binary_search(letters_.begin(), letters_.end(), c); }

private:
    std::vector<char16_t> letters_;
};

PaneSide Other(PaneSide side) {
    return side == PaneSide::Top ? PaneSide::Bottom : PaneSide::Top;
}

} // namespace

std::u16string InsertIgnoreMarkers(std::u16string_view input, PaneSide side, const Profile& profile) {
    const std::u16string_view text = UpToFirstNul(input);
    const std::u16string& b = profile.markers.Begin(side);
    const std::u16string& e = profile.markers.End(side);
    if (text.empty() || profile.translation.empty())
        return b;

    const LetterSet own(profile, side);
    const LetterSet other(profile, Other(side));
    const auto isOwn = [&own](char16_t c) { return own.Contains(c); };
    const auto isNeither = [&own, &other](char16_t c) { return !own.Contains(c) && !other.Contains(c); };

    const std::size_t n = text.size();
    std::u16string out;
    out.reserve(n + 2 * b.size() + 2 * e.size());
    std::size_t p = 0;
    while (p < n) {
        // An existing passage keeps its markers; an unclosed one is closed.
        if (MatchesAt(text, p, b)) {
            p += b.size();
            out += b;
            if (p == n)
                return out + e;
            while (p < n && !MatchesAt(text, p, e))
                out.push_back(text[p++]);
            if (p == n)
                return out + e;
            p += e.size();
            out += e;
            if (p == n)
                return out;
        }
        // A new passage: own letters, and the neutral characters between and after them.
        if (isOwn(text[p])) {
            out += b;
            while (p < n && (isOwn(text[p]) || isNeither(text[p])))
                out.push_back(text[p++]);
            out += e;
            if (p == n)
                return out;
            out.push_back(text[p++]);
            continue;
        }
        out.push_back(text[p++]);
    }
    return out;
}

std::u16string RemoveIgnoreMarkers(std::u16string_view input, PaneSide side, const Profile& profile) {
    const std::u16string_view text = UpToFirstNul(input);
    if (text.empty())
        return {};
    if (profile.translation.empty())
        return std::u16string(text);
    const std::u16string& b = profile.markers.Begin(side);
    const std::u16string& e = profile.markers.End(side);

    const std::size_t n = text.size();
    std::u16string out;
    out.reserve(n);
    std::size_t p = 0;
    while (p < n) {
        if (MatchesAt(text, p, b)) {
            const std::size_t start = p;
            p += b.size();
            if (p == n)
                break;
            while (p < n && !MatchesAt(text, p, e))
                out.push_back(text[p++]);
            if (p == n)
                break;
            p += e.size();
            // Two empty markers fence nothing; without this the scan would never move.
            if (p == start)
                out.push_back(text[p++]);
            continue;
        }
        out.push_back(text[p++]);
    }
    return out;
}

std::u16string ToggleIgnoreMarker(std::u16string_view input, PaneSide side, const Profile& profile) {
    const std::u16string_view text = UpToFirstNul(input);
    const std::u16string& b = profile.markers.Begin(side);
    const std::u16string& e = profile.markers.End(side);
    if (text.empty())
        return b;
    if (profile.translation.empty())
        return std::u16string(text);

    bool inside = false;
    std::size_t p = 0;
    while (p < text.size()) {
        if (!inside && MatchesAt(text, p, b)) {
            p += b.size();
            inside = true;
        }
        if (inside && MatchesAt(text, p, e)) {
            p += e.size();
            inside = false;
        }
        // The character after a skipped end marker is never tested for a begin marker.
        if (p < text.size())
            ++p;
    }
    std::u16string out(text);
    out += inside ? e : b;
    return out;
}

std::u16string RemoveLastIgnoreMarker(std::u16string_view input, PaneSide side, const Profile& profile) {
    const std::u16string_view text = UpToFirstNul(input);
    const std::u16string& b = profile.markers.Begin(side);
    const std::u16string& e = profile.markers.End(side);
    std::u16string out(text);
    for (std::size_t r = text.size(); r-- > 0;) {
        if (MatchesAt(text, r, e))
            return out.erase(r, e.size());
        if (MatchesAt(text, r, b))
            return out.erase(r, b.size());
    }
    return out;
}

} // namespace zelvano::core
