// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/profile_listing.h"

#include "zelvano/core/unicode.h"

#include <algorithm>
#include <vector>

namespace zelvano::core {
namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

void AppendLine(std::u16string& out, std::u16string_view a, std::u16string_view b = {}, std::u16string_view c = {}) {
    out += a;
    out += b;
    out += c;
    out += kLineEnd;
}

std::u16string DirectionHeading(const Profile& profile, Direction direction) {
    const auto top = Utf8ToUtf16(profile.LangTop);
    const auto bottom = Utf8ToUtf16(profile.LangBottom);
    return (direction == Direction::TopToBottom ? top : bottom) + u" -> " +
           (direction == Direction::TopToBottom ? bottom : top) + u":";
}

// Ordered by key, then by replacement, as the direction reads them.
bool ListedBefore(const TranslationPair& a, const TranslationPair& b, Direction direction) {
    if (const int c = CompareStrings(KeyOf(a, direction), KeyOf(b, direction)); c != 0)
        return c < 0;
    return CompareStrings(ReplacementOf(a, direction), ReplacementOf(b, direction)) < 0;
}

void AppendContextRows(std::u16string& out, const Profile& profile, Direction direction,
                       const ListingStrings& strings) {
    std::vector<const ContextRow*> rows;
    for (const auto& row : profile.contextRows) {
        if ((row.pair.directions & DirectionBit(direction)) != 0)
            rows.push_back(&row);
    }
    std::stable_sort(rows.begin(), rows.end(), [direction](const ContextRow* a, const ContextRow* b) {
        return ListedBefore(a->pair, b->pair, direction);
    });
    for (const auto* row : rows) {
        std::u16string condition = u" (";
        condition += row->after == ContextRow::After::OneOf ? strings.after : strings.notAfter;
        condition += u": ";
        condition += row->characters;
        condition += u")";
        AppendLine(out, KeyOf(row->pair, direction), u" - ", ReplacementOf(row->pair, direction) + condition);
    }
}

void AppendTranslation(std::u16string& out, const Profile& profile, const ListingStrings& strings) {
    AppendLine(out, strings.translation);
    for (const Direction direction : {Direction::TopToBottom, Direction::BottomToTop}) {
        AppendLine(out, DirectionHeading(profile, direction));
        std::vector<const TranslationPair*> rows;
        for (const auto& row : profile.translation) {
            if ((row.directions & DirectionBit(direction)) != 0)
                rows.push_back(&row);
        }
        std::stable_sort(rows.begin(), rows.end(), [direction](const TranslationPair* a, const TranslationPair* b) {
            return ListedBefore(*a, *b, direction);
        });
        for (const auto* row : rows)
            AppendLine(out, KeyOf(*row, direction), u" - ", ReplacementOf(*row, direction));
        AppendContextRows(out, profile, direction, strings);
    }
}

void AppendIgnore(std::u16string& out, const Profile& profile, const ListingStrings& strings) {
    AppendLine(out, strings.ignore, u":");
    for (const PaneSide side : {PaneSide::Top, PaneSide::Bottom}) {
        AppendLine(out, Utf8ToUtf16(side == PaneSide::Top ? profile.LangTop : profile.LangBottom));
        AppendLine(out, strings.begin, u":", profile.markers.Begin(side));
        AppendLine(out, strings.end, u":", profile.markers.End(side));
    }
}

void AppendIgnoreText(std::u16string& out, const Profile& profile, const ListingStrings& strings) {
    AppendLine(out, strings.ignoreText, u":");
    for (const Direction direction : {Direction::TopToBottom, Direction::BottomToTop}) {
        AppendLine(out, DirectionHeading(profile, direction));
        std::vector<const std::u16string*> texts;
        for (const auto& entry : profile.ignoreText) {
            if ((entry.directions & DirectionBit(direction)) != 0)
                texts.push_back(&entry.text);
        }
        std::stable_sort(texts.begin(), texts.end(),
                         [](const std::u16string* a, const std::u16string* b) { return CompareStrings(*a, *b) < 0; });
        for (const auto* text : texts)
            AppendLine(out, *text);
    }
}

} // namespace

std::u16string BuildProfileListing(const ProfileSet& profiles,
                                   const std::array<std::string, kProfileSlotCount>& slotNames,
                                   std::size_t profileChoice, ListingView view, const ListingStrings& strings) {
    std::u16string out;
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot) {
        if (profileChoice != kAllProfilesChoice && profileChoice != slot)
            continue;
        const Profile& profile = profiles.profiles[slot];
        AppendLine(out, Utf8ToUtf16(slotNames[slot]), u":");
        if (profile.translation.empty() && profile.contextRows.empty())
            continue;
        if (view == ListingView::Translation || view == ListingView::All)
            AppendTranslation(out, profile, strings);
        if (view == ListingView::Ignore || view == ListingView::All)
            AppendIgnore(out, profile, strings);
        if ((view == ListingView::IgnoreText || view == ListingView::All) && !profile.ignoreText.empty()) {
            AppendIgnoreText(out, profile, strings);
        }
    }
    return out;
}

} // namespace zelvano::core
