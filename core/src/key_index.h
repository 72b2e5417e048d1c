// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A trie over the keys of one conversion, built for each call. The first character is
// found through a two-level table over its code unit; deeper levels are short sibling
// lists. A lookup walks the text once and reports the longest key that stands there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelvano::core::detail {

class KeyIndex {
public:
    static constexpr std::int32_t kNoValue = -1;

    struct Match {
        std::size_t length = 0; // 0: no key stands at the position
        std::int32_t value = kNoValue;
    };

    // Adds a key; an empty key is ignored (it never matches). When the same key is added
    // twice, the first value stays, so earlier rows win ties.
    void Insert(std::u16string_view key, std::int32_t value);

    bool Empty() const { return depth_ == 0; }
    // Length of the longest key: how far a lookup may read past its start.
    std::size_t Depth() const { return depth_; }

    // The keys' first characters, with what stands at each: the value of the
    // one-character key (or kNoValue) and whether longer keys start there too.
    struct Root {
        char16_t ch;
        std::int32_t value;
        bool hasLongerKeys;
        std::uint32_t node;
    };
    std::vector<Root> Roots() const;
    // Calls `visit` with each character that continues a key past `node`, described as
    // Roots describes the first ones.
    template <class Visit> void ForEachChild(std::uint32_t node, Visit visit) const {
        for (std::uint32_t child = nodes_[node].firstChild; child != 0; child = nodes_[child].nextSibling) {
            const Node& n = nodes_[child];
            visit(Root{n.ch, n.value, n.firstChild != 0, child});
        }
    }

    Match Longest(const char16_t* text, const char16_t* end) const {
        const std::uint32_t node = RootChild(*text);
        if (node == 0)
            return Match{};
        return LongestFrom(node, text, end);
    }

    // True when [text, end) is the start of a key longer than it, so a lookup there
    // depends on characters that follow `end`.
    bool StartsLongerKey(const char16_t* text, const char16_t* end) const {
        std::uint32_t node = RootChild(*text);
        while (node != 0) {
            if (++text == end)
                return nodes_[node].firstChild != 0;
            std::uint32_t child = nodes_[node].firstChild;
            while (child != 0 && nodes_[child].ch != *text)
                child = nodes_[child].nextSibling;
            node = child;
        }
        return false;
    }

    // As Longest, for a text whose first character is known to lead to `node`.
    Match LongestFrom(std::uint32_t node, const char16_t* text, const char16_t* end) const {
        Match best;
        const char16_t* q = text;
        for (;;) {
            const Node& n = nodes_[node];
            if (n.value != kNoValue) {
                best.length = static_cast<std::size_t>(q - text) + 1;
                best.value = n.value;
            }
            if (++q == end)
                return best;
            // Most characters continue no key: one bit test settles them.
            if (!n.MayContinue(*q))
                return best;
            std::uint32_t child = n.firstChild;
            while (child != 0 && nodes_[child].ch != *q)
                child = nodes_[child].nextSibling;
            if (child == 0)
                return best;
            node = child;
        }
    }

private:
    struct Node {
        std::int32_t value = kNoValue;
        std::uint32_t firstChild = 0;
        std::uint32_t nextSibling = 0;
        char16_t ch = 0;
        // Bit (c & 127) set for every child character c: exact for ASCII, where most
        // keys continue, and a cheap filter elsewhere.
        std::array<std::uint64_t, 2> nextCharacters{};

        bool MayContinue(char16_t c) const { return ((nextCharacters[(c >> 6) & 1u] >> (c & 63u)) & 1u) != 0; }
    };

    std::uint32_t RootChild(char16_t c) const {
        const std::uint16_t page = pageOf_[c >> 8];
        return page == 0 ? 0 : pages_[(page - 1u) * 256u + (c & 0xFFu)];
    }

    std::vector<Node> nodes_ = std::vector<Node>(1); // node 0 stands for "none"
    std::array<std::uint16_t, 256> pageOf_{};        // page number + 1, or 0
    std::vector<std::uint32_t> pages_;
    std::vector<std::uint32_t> roots_;
    std::size_t depth_ = 0;
};

} // namespace zelvano::core::detail
