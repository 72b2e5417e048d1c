// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/engine.h"

#include "conversion_plan.h"
#include "text_end.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zelvano::core {
namespace {

using detail::ContextRule;
using detail::Dispatch;
using detail::KeyIndex;
using detail::kNoPrevious;
using detail::kPackedCopy;
using detail::Plan;
using detail::UpToFirstNul;

// Appends to a std::u16string through a raw pointer. The string's capacity is reserved
// ahead, but its length grows only a little past what is written: growing it zero-fills,
// and zero-filling the whole expected output at once would pass over all of that memory
// an extra time, while a short stretch is still in the cache when it is overwritten.
class Sink {
public:
    Sink(std::u16string& out, std::size_t expected) : out_(out), length_(out.size()) {
        out_.reserve(length_ + expected + 16);
        Extend(0);
    }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    ~Sink() { out_.resize(length_); }

    void Put(char16_t c) {
        if (length_ == size_)
            Extend(1);
        data_[length_++] = c;
    }
    void Put(const char16_t* s, std::size_t n) {
        if (size_ - length_ < n)
            Extend(n);
        std::memcpy(data_ + length_, s, n * sizeof(char16_t));
        length_ += n;
    }
    void Put(std::u16string_view s) { Put(s.data(), s.size()); }

    // Room for `n` characters written straight through the returned cursor; Commit
    // takes the cursor back once they are written.
    char16_t* Reserve(std::size_t n) {
        if (size_ - length_ < n)
            Extend(n);
        return data_ + length_;
    }
    void Commit(const char16_t* cursor) { length_ = static_cast<std::size_t>(cursor - data_); }

private:
    // Characters made writable at a time: small enough to stay in the cache until written.
    static constexpr std::size_t kStretch = 8192;

    void Extend(std::size_t n) {
        std::size_t wanted = length_ + std::max(n, kStretch);
        if (wanted > out_.capacity()) {
            if (length_ + n <= out_.capacity()) {
                wanted = out_.capacity(); // what is reserved is enough
            } else {
                out_.reserve(std::max(out_.capacity() * 2, wanted));
            }
        }
        out_.resize(std::max(wanted, out_.size()));
        data_ = out_.data();
        size_ = out_.size();
    }

    std::u16string& out_;
    char16_t* data_ = nullptr;
    std::size_t length_ = 0; // written
    std::size_t size_ = 0;   // writable: the string's length
};

enum class Phase : std::uint8_t {
    Cycle,     // at the start of a cycle: markers, ignore texts, table, copy
    InPassage, // inside an ignored passage, looking for the end marker
    AfterEnd,  // just past an end marker: the position is not tested for a begin marker
};

// Converts text[0, size) from `phase` on and returns how many characters it consumed.
// Unless `final`, it stops where a decision could depend on characters not yet seen,
// so the caller can supply the rest later and get the same result as in one piece.
class Runner {
public:
    // `previous` is the source character before `text`, or kNoPrevious at the start of a text.
    Runner(const Plan& plan, const char16_t* text, std::size_t size, bool final, Sink& out, std::int32_t previous)
        : Runner(plan, text, size, final ? size : (size >= plan.lookahead ? size - plan.lookahead + 1 : 0), out,
                 previous) {}
    // Decides the steps that start before `limit`, reading as far as `size` to do so.
    Runner(const Plan& plan, const char16_t* text, std::size_t size, std::size_t limit, Sink& out,
           std::int32_t previous)
        : plan_(plan), text_(text), end_(text + size), size_(size), limit_(limit), out_(out), previous_(previous) {}

    std::size_t Run(Phase& phase) {
        std::size_t p = 0;
        for (;;) {
            if (phase == Phase::InPassage) {
                while (p < limit_ && !StartsWith(p, plan_.endIn))
                    out_.Put(text_[p++]);
                if (p >= limit_)
                    return p;
                p += plan_.endIn.size();
                if (plan_.switches.copyIgnore)
                    out_.Put(plan_.endOut);
                phase = Phase::AfterEnd;
            }
            if (phase == Phase::AfterEnd) {
                if (p >= limit_)
                    return p;
                phase = Phase::Cycle;
                p = TextAndTableSteps(p);
            }
            p = plan_.table.Depth() > 1 ? CycleSteps<true>(p, phase) : CycleSteps<false>(p, phase);
            if (phase == Phase::Cycle)
                return p;
        }
    }

private:
    // Whole cycles from `p` until the limit, or until a begin marker opens a passage.
    // Without keys longer than one character the trie is never consulted.
    template <bool kLongerKeys> std::size_t CycleSteps(std::size_t p, Phase& phase) {
        if (plan_.generalOnly) {
            while (p < limit_ && phase == Phase::Cycle)
                p = GeneralCycle(p, phase);
            return p;
        }
        // Locals, not members: the stores below may alias anything, and the loop would
        // reload every member after each of them.
        const Dispatch& dispatch = plan_.dispatch;
        const std::uint64_t* const steps = dispatch.Steps();
        const std::uint64_t* const filters = dispatch.Filters();
        const char16_t* const text = text_;
        const std::size_t size = size_;
        const std::size_t width = plan_.maxFastOutput;
        const std::size_t block = std::max<std::size_t>(64, 16384 / width);
        // With longer keys the loop looks at the character after each position, so the
        // last character of the text takes the general path.
        const std::size_t fastLimit = kLongerKeys ? std::min(limit_, size - 1) : limit_;
        while (p < limit_) {
            // Output room for a block of characters is made once, so the loop below
            // writes without checks; kPackedCopy more, as every step writes a whole word.
            const std::size_t blockEnd = std::min(fastLimit, p + block);
            char16_t* d = out_.Reserve((blockEnd > p ? blockEnd - p : 0) * width + kPackedCopy);
            const char16_t* t = text + p;
            const char16_t* const tEnd = text + blockEnd;
            while (t < tEnd) {
                const char16_t c = t[0];
                std::size_t index = c;
                if (c >= Dispatch::kFlat) [[unlikely]] {
                    index = dispatch.PagedIndexOf(c);
                    if (index == Dispatch::kUnmapped) {
                        *d++ = c;
                        ++t;
                        continue;
                    }
                }
                const std::uint64_t step = steps[index];
                if constexpr (kLongerKeys) {
                    if (Dispatch::MayContinue(filters[index], t[1])) {
                        std::size_t at = static_cast<std::size_t>(t - text);
                        d = LongerKeyStep(step, at, d);
                        t = text + at;
                        continue;
                    }
                }
                if ((step & Dispatch::kGeneral) != 0)
                    break;
                std::memcpy(d, &step, sizeof step);
                d += Dispatch::LengthOf(step);
                ++t;
            }
            p = static_cast<std::size_t>(t - text);
            out_.Commit(d);
            if (p >= blockEnd && p < fastLimit)
                continue;
            if (p >= limit_)
                break;
            p = GeneralCycle(p, phase);
            if (phase != Phase::Cycle)
                return p;
        }
        return p;
    }

    // A step at `p`, where a key longer than one character may start: the pair's own
    // step when its slot holds it and no third character continues it; the character's
    // own step when the slot shows that the next character continues no key; else the
    // longest key from the trie. Writes at `d` and returns the cursor past what it wrote.
    char16_t* LongerKeyStep(std::uint64_t step, std::size_t& p, char16_t* d) const {
        const char16_t next = text_[p + 1];
        const Dispatch::Pair& pair = plan_.dispatch.PairBlock(step)[Dispatch::SlotOf(next)];
        if (pair.next == next) {
            if ((pair.step & Dispatch::kGeneral) == 0 &&
                (p + 2 == size_ || ((pair.third >> (text_[p + 2] & 31u)) & 1u) == 0)) {
                std::memcpy(d, &pair.step, sizeof pair.step);
                p += 2;
                return d + Dispatch::LengthOf(pair.step);
            }
        } else if (!pair.shared && (step & Dispatch::kGeneral) == 0) {
            std::memcpy(d, &step, sizeof step);
            ++p;
            return d + Dispatch::LengthOf(step);
        }
        const auto m = plan_.table.Longest(text_ + p, end_);
        if (m.length == 0) {
            *d = text_[p++];
            return d + 1;
        }
        const auto [offset, length] = plan_.replacementAt[static_cast<std::size_t>(m.value)];
        const char16_t* r = plan_.replacements.data() + offset;
        if (length <= kPackedCopy) {
            std::memcpy(d, r, kPackedCopy * sizeof(char16_t)); // the pool is padded for this
        } else {
            std::memcpy(d, r, length * sizeof(char16_t));
        }
        p += m.length;
        return d + length;
    }

    // One cycle at `p`: a begin marker, an ignore text, a key, or a plain copy.
    std::size_t GeneralCycle(std::size_t p, Phase& phase) {
        if (plan_.switches.useIgnore && StartsWith(p, plan_.beginIn)) {
            p += plan_.beginIn.size();
            if (plan_.switches.copyIgnore)
                out_.Put(plan_.beginOut);
            phase = Phase::InPassage;
            return p;
        }
        return TextAndTableSteps(p);
    }

    bool StartsWith(std::size_t p, const std::u16string& s) const {
        if (s.empty())
            return true;
        if (text_[p] != s[0] || size_ - p < s.size())
            return false;
        return std::memcmp(text_ + p, s.data(), s.size() * sizeof(char16_t)) == 0;
    }

    // The ignore-text step, the table step, or a plain copy of one character.
    std::size_t TextAndTableSteps(std::size_t p) {
        const char16_t* at = text_ + p;
        if (!plan_.ignoreTexts.Empty()) {
            if (const auto m = plan_.ignoreTexts.Longest(at, end_); m.length != 0) {
                out_.Put(at, m.length);
                return p + m.length;
            }
        }
        auto m = plan_.table.Longest(at, end_);
        if (!plan_.contextRules.empty())
            m = WithContextRows(p, m);
        if (m.length != 0) {
            const auto [offset, length] = plan_.replacementAt[static_cast<std::size_t>(m.value)];
            if (length == 1) {
                out_.Put(plan_.replacements[offset]);
            } else {
                out_.Put(plan_.replacements.data() + offset, length);
            }
            return p + m.length;
        }
        out_.Put(*at);
        return p + 1;
    }

    // The longest context row that applies at `p`, if its key is at least as long as the
    // plain match `plain`; otherwise `plain`.
    KeyIndex::Match WithContextRows(std::size_t p, KeyIndex::Match plain) const {
        const std::int32_t before = p > 0 ? static_cast<std::int32_t>(text_[p - 1]) : previous_;
        for (const auto& rule : plan_.contextRules) {
            if (rule.key.size() < plain.length)
                break;
            if (size_ - p < rule.key.size() ||
                std::memcmp(text_ + p, rule.key.data(), rule.key.size() * sizeof(char16_t)) != 0)
                continue;
            if (rule.AppliesAfter(before))
                return KeyIndex::Match{rule.key.size(), static_cast<std::int32_t>(rule.replacement)};
        }
        return plain;
    }

    const Plan& plan_;
    const char16_t* text_;
    const char16_t* end_;
    std::size_t size_;
    std::size_t limit_;
    Sink& out_;
    std::int32_t previous_;
};

// The whole of `text`, decided to its end, appended to `result`.
void RunWhole(const Plan& plan, std::u16string_view text, std::u16string& result) {
    Sink sink(result, text.size() + text.size() / 4);
    Phase phase = Phase::Cycle;
    Runner(plan, text.data(), text.size(), true, sink, kNoPrevious).Run(phase);
}

} // namespace

std::u16string Convert(std::u16string_view text, Direction direction, const Profile& profile,
                       const ConversionSwitches& switches) {
    text = UpToFirstNul(text);
    if (text.empty())
        return {};
    if (profile.translation.empty())
        return std::u16string(text);
    const Plan plan(profile, direction, switches);
    std::u16string result;
    RunWhole(plan, text, result);
    return result;
}

CompiledConversion::CompiledConversion(const Profile& profile, Direction direction, const ConversionSwitches& switches)
    : plan_(std::make_unique<const Plan>(profile, direction, switches)) {}
CompiledConversion::~CompiledConversion() = default;
CompiledConversion::CompiledConversion(CompiledConversion&&) noexcept = default;
CompiledConversion& CompiledConversion::operator=(CompiledConversion&&) noexcept = default;

std::u16string CompiledConversion::Convert(std::u16string_view text) const {
    text = UpToFirstNul(text);
    if (text.empty())
        return {};
    if (plan_->passThrough)
        return std::u16string(text);
    std::u16string result;
    RunWhole(*plan_, text, result);
    return result;
}

namespace {

// The members of a profile a compiled conversion is built from; the display names are not.
bool SameRows(const Profile& a, const Profile& b) {
    return a.translation == b.translation && a.contextRows == b.contextRows && a.ignoreText == b.ignoreText &&
           a.markers == b.markers;
}

} // namespace

const CompiledConversion& ConversionCache::For(const Profile& profile, Direction direction,
                                               const ConversionSwitches& switches) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.direction == direction && e.switches == switches && SameRows(e.rows, profile);
    });
    if (found != entries_.end()) {
        std::rotate(entries_.begin(), found, found + 1);
    } else {
        Entry entry{Profile{}, direction, switches, CompiledConversion(profile, direction, switches)};
        entry.rows.translation = profile.translation;
        entry.rows.contextRows = profile.contextRows;
        entry.rows.ignoreText = profile.ignoreText;
        entry.rows.markers = profile.markers;
        if (entries_.size() == kCapacity)
            entries_.pop_back();
        entries_.insert(entries_.begin(), std::move(entry));
    }
    return entries_.front().conversion;
}

std::u16string Convert(std::u16string_view text, Direction direction, const ProfileSet& profiles,
                       const ConversionSwitches& switches) {
    return Convert(text, direction, profiles.Current(), switches);
}

std::size_t OutputCapacity(std::size_t length, Direction direction, bool useMarkers, const Profile* profile) {
    if (profile == nullptr)
        return 0;
    const std::size_t r = MaxReplacementLength(*profile, direction);
    const std::size_t m = useMarkers ? MaxMarkerLength(*profile) : 1;
    return (std::max(r, m) + 1) * length + 1;
}

Direction ResolveAutoDirection(std::u16string_view text, const Profile& profile, Direction fallback) {
    const std::u16string_view probe = text.substr(0, std::min<std::size_t>(1, text.size()));
    for (const auto& row : profile.translation) {
        if (CompareStrings(row.top, probe) == 0)
            return Direction::TopToBottom;
    }
    for (const auto& row : profile.translation) {
        if (CompareStrings(row.bottom, probe) == 0)
            return Direction::BottomToTop;
    }
    return fallback;
}

struct ConversionStream::Impl {
    Plan plan;
    Phase phase = Phase::Cycle;
    std::u16string carry;                // characters fed but not yet decided; shorter than the lookahead
    std::int32_t previous = kNoPrevious; // the last character decided, which context rows look back at

    Impl(const Profile& profile, Direction direction, const ConversionSwitches& switches)
        : plan(profile, direction, switches) {}

    void Take(std::u16string_view piece, Sink& sink) {
        if (plan.passThrough) {
            sink.Put(piece);
            return;
        }
        if (!carry.empty()) {
            // Join the undecided tail with just enough of the new piece to decide past it.
            const std::size_t held = carry.size();
            const std::size_t take = std::min(piece.size(), 2 * plan.lookahead);
            carry.append(piece.substr(0, take));
            const std::size_t consumed = Runner(plan, carry.data(), carry.size(), false, sink, previous).Run(phase);
            if (consumed != 0)
                previous = carry[consumed - 1];
            if (take == piece.size()) {
                carry.erase(0, consumed);
                Settle(sink);
                return;
            }
            piece.remove_prefix(consumed - held);
            carry.clear();
        }
        const std::size_t consumed = Runner(plan, piece.data(), piece.size(), false, sink, previous).Run(phase);
        if (consumed != 0)
            previous = piece[consumed - 1];
        carry.assign(piece.substr(consumed));
        Settle(sink);
    }

    // The lookahead limit holds back the last characters of every piece, even where no
    // key or marker could start there. A reader of a pipe or a terminal waits for them,
    // so the tail is decided up to the first character from which the rest could still
    // grow into a longer key, ignore text or marker.
    void Settle(Sink& sink) {
        if (carry.empty())
            return;
        const std::size_t open = FirstOpenPosition();
        if (open == 0)
            return;
        const std::size_t consumed = Runner(plan, carry.data(), carry.size(), open, sink, previous).Run(phase);
        if (consumed != 0)
            previous = carry[consumed - 1];
        carry.erase(0, consumed);
    }

    std::size_t FirstOpenPosition() const {
        const auto grows = [](std::u16string_view whole, std::u16string_view start) {
            return whole.size() > start.size() && whole.starts_with(start);
        };
        const char16_t* const end = carry.data() + carry.size();
        for (std::size_t p = 0; p < carry.size(); ++p) {
            const std::u16string_view rest = std::u16string_view(carry).substr(p);
            if (plan.table.StartsLongerKey(carry.data() + p, end) ||
                plan.ignoreTexts.StartsLongerKey(carry.data() + p, end))
                return p;
            if (plan.switches.useIgnore && (grows(plan.beginIn, rest) || grows(plan.endIn, rest)))
                return p;
            for (const auto& rule : plan.contextRules) {
                if (grows(rule.key, rest))
                    return p;
            }
        }
        return carry.size();
    }

    void EndText(Sink& sink) {
        if (!carry.empty())
            Runner(plan, carry.data(), carry.size(), true, sink, previous).Run(phase);
        carry.clear();
        phase = Phase::Cycle;
        previous = kNoPrevious;
    }
};

ConversionStream::ConversionStream(const Profile& profile, Direction direction, const ConversionSwitches& switches)
    : impl_(std::make_unique<Impl>(profile, direction, switches)) {}
ConversionStream::~ConversionStream() = default;
ConversionStream::ConversionStream(ConversionStream&&) noexcept = default;
ConversionStream& ConversionStream::operator=(ConversionStream&&) noexcept = default;

void ConversionStream::Feed(std::u16string_view chunk, std::u16string& out) {
    Sink sink(out, chunk.size() + chunk.size() / 4);
    for (;;) {
        const std::size_t nul = UpToFirstNul(chunk).size();
        if (nul == chunk.size()) {
            if (!chunk.empty())
                impl_->Take(chunk, sink);
            return;
        }
        if (nul != 0)
            impl_->Take(chunk.substr(0, nul), sink);
        impl_->EndText(sink);
        sink.Put(u'\0');
        chunk.remove_prefix(nul + 1);
    }
}

void ConversionStream::Finish(std::u16string& out) {
    Sink sink(out, impl_->carry.size() * 4);
    impl_->EndText(sink);
}

} // namespace zelvano::core
