// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_index.h"

#include <algorithm>

namespace zelvano::core::detail {

void KeyIndex::Insert(std::u16string_view key, std::int32_t value) {
    if (key.empty())
        return;
    const char16_t first = key[0];
    std::uint16_t& page = pageOf_[first >> 8];
    if (page == 0) {
        pages_.resize(pages_.size() + 256, 0);
        page = static_cast<std::uint16_t>(pages_.size() / 256);
    }
    std::uint32_t& rootSlot = pages_[(page - 1u) * 256u + (first & 0xFFu)];
    if (rootSlot == 0) {
        rootSlot = static_cast<std::uint32_t>(nodes_.size());
        roots_.push_back(rootSlot);
        nodes_.push_back(Node{kNoValue, 0, 0, first, {}});
    }
    std::uint32_t node = rootSlot;
    for (std::size_t i = 1; i < key.size(); ++i) {
        std::uint32_t child = nodes_[node].firstChild;
        while (child != 0 && nodes_[child].ch != key[i])
            child = nodes_[child].nextSibling;
        if (child == 0) {
            child = static_cast<std::uint32_t>(nodes_.size());
            nodes_.push_back(Node{kNoValue, 0, nodes_[node].firstChild, key[i], {}});
            nodes_[node].firstChild = child;
            nodes_[node].nextCharacters[(key[i] >> 6) & 1u] |= std::uint64_t{1} << (key[i] & 63u);
        }
        node = child;
    }
    if (nodes_[node].value == kNoValue)
        nodes_[node].value = value;
    depth_ = std::max(depth_, key.size());
}

std::vector<KeyIndex::Root> KeyIndex::Roots() const {
    std::vector<Root> roots;
    roots.reserve(roots_.size());
    for (const std::uint32_t index : roots_) {
        const Node& n = nodes_[index];
        roots.push_back({n.ch, n.value, n.firstChild != 0, index});
    }
    return roots;
}

} // namespace zelvano::core::detail
