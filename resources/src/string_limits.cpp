// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/resources/string_limits.h"

namespace zelvano::resources {

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

std::vector<std::u16string> SplitAtLineFeeds(std::u16string_view text, bool stopAtEmptyPiece) {
    std::vector<std::u16string> pieces;
    if (text.empty())
        return pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(u'\n', start);
        const std::u16string_view piece = text.substr(start, end == std::u16string_view::npos ? end : end - start);
        if (stopAtEmptyPiece && piece.empty())
            break;
        pieces.emplace_back(piece);
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

} // namespace

std::u16string_view TruncateText(std::u16string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t length = limit;
    if (length > 0 && IsHighSurrogate(text[length - 1]))
        --length;
    return text.substr(0, length);
}

std::vector<std::u16string> SplitListString(std::u16string_view text) {
    return SplitAtLineFeeds(TruncateText(text, kListStringLimit), true);
}

std::u16string MenuItemText(std::u16string_view text) {
    return std::u16string(TruncateText(text, kMenuItemTextLimit));
}

std::vector<std::u16string> SplitPopupTitles(std::u16string_view text) {
    std::vector<std::u16string> titles = SplitAtLineFeeds(TruncateText(text, kPopupTitlesLimit), false);
    for (auto& title : titles)
        title = std::u16string(TruncateText(title, kPopupTitleLimit));
    return titles;
}

} // namespace zelvano::resources
