#pragma once
// The compiled form of one conversion: a profile's rows for one direction and set of
// switches, turned into a key index, a replacement pool and a dispatch table that the
// engine's loop reads. Building it costs far more than converting a short text with it,
// so callers that convert again and again keep it (CompiledConversion).

#include "key_index.h"
#include "zelvano/core/engine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelvano::core::detail {

// Characters written as one 64-bit word: steps write their word whole, and the
// replacement pool carries this many characters past its end so that a short
// replacement found by walking the trie is copied as one word wherever it lies.
constexpr std::size_t kPackedCopy = 4;

// What a cycle starting at a character does, found in one load. A step is one 64-bit
// word: the characters to write (up to kWordCharacters, the first in the low bits),
// written whole, then the output advanced by their number. The top bits say how many
// there are, mark the steps only the general path takes (markers, ignore texts, context
// rows, long replacements), and name the character's block of pair steps. Characters
// below kFlat, where the scripts of the built-in profiles lie, index the table
// directly; above it, 256-character pages are made for the pages keys start in, and
// characters of the other pages are copied.
//
// Beside each step, at the same index, a filter of the characters that may continue a
// longer key (a bit chosen by SlotOf) settles the common case, a next character that
// continues nothing, with one bit test. When it may continue, the pair block holds the
// step of the two-character key, with a filter of what may follow it; only when a
// third character may continue the key, or another next character shares the slot, is
// the trie walked.
class Dispatch {
public:
    static constexpr std::size_t kFlat = 0x500;
    static constexpr std::size_t kWordCharacters = 3;
    static constexpr unsigned kBlockShift = 48; // 12 bits: pair block, 0 for none
    static constexpr std::uint64_t kBlockBits = 0xFFF;
    static constexpr unsigned kLengthShift = 60; // 3 bits: characters written
    static constexpr std::uint64_t kGeneral = std::uint64_t{1} << 63;
    static constexpr std::size_t kPairsPerBlock = 64; // indexed by SlotOf the next character

    // A zero slot stands for no pair: its character, 0, is never in a text.
    struct Pair {
        std::uint64_t step = 0;  // kGeneral: walk the trie
        std::uint32_t third = 0; // bit (c & 31) for every c that may continue the key
        char16_t next = 0;
        bool shared = false; // more than one next character falls in this slot
    };

    // The index in Steps() and Filters() of a character from kFlat on, or kUnmapped for
    // one copied as it is; a character below kFlat is its own index.
    static constexpr std::size_t kUnmapped = ~std::size_t{0};
    std::size_t PagedIndexOf(char16_t c) const {
        const std::uint32_t base = pageBase_[c >> 8];
        return base == 0 ? kUnmapped : base + (c & 0xFFu);
    }
    const std::uint64_t* Steps() const { return steps_.data(); }
    const std::uint64_t* Filters() const { return filters_.data(); }
    const Pair* PairBlock(std::uint64_t step) const {
        return pairs_.data() + ((step >> kBlockShift) & kBlockBits) * kPairsPerBlock;
    }
    static std::size_t LengthOf(std::uint64_t step) { return static_cast<std::size_t>(step >> kLengthShift); }
    // The filter bit and pair slot of a next character: its low six bits, plus its
    // seventh, so that the space and '`', or 'g' and an apostrophe, which follow and
    // continue keys of Latin tables, do not share one.
    static unsigned SlotOf(char16_t next) { return (next + (next >> 6u)) & 63u; }
    static bool MayContinue(std::uint64_t filter, char16_t next) { return ((filter >> SlotOf(next)) & 1u) != 0; }

    // The step writing `length` characters of `replacement`, or the general path's.
    static std::uint64_t Replacement(const char16_t* replacement, std::size_t length) {
        if (length > kWordCharacters)
            return kGeneral;
        std::uint64_t step = static_cast<std::uint64_t>(length) << kLengthShift;
        for (std::size_t i = 0; i < length; ++i)
            step |= static_cast<std::uint64_t>(replacement[i]) << (16 * i);
        return step;
    }

    Dispatch() {
        for (std::size_t c = 0; c < kFlat; ++c)
            steps_[c] = Copy(static_cast<char16_t>(c));
    }

    // The step of a cycle at `c` when no longer key matches.
    void SetStep(char16_t c, std::uint64_t step) {
        std::uint64_t& own = steps_[Edit(c)];
        own = (own & (kBlockBits << kBlockShift)) | step;
    }
    // The general path decides everything at the position, the trie included.
    void SetGeneral(char16_t c) {
        const std::size_t index = Edit(c);
        steps_[index] = kGeneral;
        filters_[index] = 0;
    }
    // Longer keys start at `c`: `filter` holds their second characters. Past the last
    // block number `c` keeps block 0, where SetPair marks the slots of its next
    // characters shared, which sends them to the trie.
    void AddPairBlock(char16_t c, std::uint64_t filter) {
        const std::size_t index = Edit(c);
        filters_[index] = filter;
        const std::size_t block = pairs_.size() / kPairsPerBlock;
        if (block > kBlockBits)
            return;
        pairs_.resize(pairs_.size() + kPairsPerBlock);
        steps_[index] |= static_cast<std::uint64_t>(block) << kBlockShift;
    }
    // The first two-character key whose second character falls in a slot takes it;
    // a later one marks the slot shared, and a next character that finds the slot held
    // by another character walks the trie then.
    void SetPair(char16_t c, char16_t next, std::uint64_t step, std::uint32_t third) {
        const std::uint64_t block = (steps_[Edit(c)] >> kBlockShift) & kBlockBits;
        Pair& slot = pairs_[block * kPairsPerBlock + SlotOf(next)];
        if (block == 0 || slot.next != 0) {
            slot.shared = true;
            return;
        }
        slot.step = step;
        slot.third = third;
        slot.next = next;
    }
    void ReservePairBlocks(std::size_t count) { pairs_.reserve((count + 1) * kPairsPerBlock); }

private:
    static std::uint64_t Copy(char16_t c) { return (std::uint64_t{1} << kLengthShift) | c; }

    std::size_t Edit(char16_t c) {
        if (c < kFlat)
            return c;
        std::uint32_t& base = pageBase_[c >> 8];
        if (base == 0) {
            base = static_cast<std::uint32_t>(steps_.size());
            for (std::size_t i = 0; i < 256; ++i)
                steps_.push_back(Copy(static_cast<char16_t>((c & 0xFF00u) | i)));
            filters_.resize(steps_.size(), 0);
        }
        return base + (c & 0xFFu);
    }

    std::array<std::uint32_t, 256> pageBase_{}; // index of a page's first step, 0 for none
    std::vector<std::uint64_t> steps_ = std::vector<std::uint64_t>(kFlat);
    std::vector<std::uint64_t> filters_ = std::vector<std::uint64_t>(kFlat, 0);
    std::vector<Pair> pairs_ = std::vector<Pair>(kPairsPerBlock); // block 0: no pairs
};

// No source character before the position: the start of a text.
constexpr std::int32_t kNoPrevious = -1;

// A context row for one direction; its replacement lives in the plan's pool.
struct ContextRule {
    std::u16string key;
    std::uint32_t replacement; // index into Plan::replacementAt
    ContextRow::After after;
    std::u16string characters;

    bool AppliesAfter(std::int32_t previous) const {
        const bool listed =
            previous != kNoPrevious && characters.find(static_cast<char16_t>(previous)) != std::u16string::npos;
        return after == ContextRow::After::OneOf ? listed : !listed;
    }
};

// Everything one conversion needs, taken from the profile once; a CompiledConversion keeps
// it for as many texts as it converts.
struct Plan {
    ConversionSwitches switches;
    bool passThrough = false; // a profile without rows leaves text unchanged
    std::u16string beginIn, endIn, beginOut, endOut;
    KeyIndex table;
    std::u16string replacements;                                        // all replacements, back to back
    std::vector<std::pair<std::uint32_t, std::uint32_t>> replacementAt; // offset, length per value
    KeyIndex ignoreTexts;
    std::vector<ContextRule> contextRules; // longest key first, table order within a length
    std::size_t lookahead = 1;
    Dispatch dispatch;
    bool generalOnly = false;      // an empty begin marker starts a passage at every position
    std::size_t maxFastOutput = 1; // the longest output of one step of the fast loop: 1 or a replacement

    Plan(const Profile& profile, Direction direction, const ConversionSwitches& sw);

private:
    void BuildDispatch();
};

} // namespace zelvano::core::detail
