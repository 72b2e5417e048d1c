// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transliteration engine: converts UTF-16 text from one side of a profile to the other.
//
// At each position it tries, in this order, an ignored passage fenced by markers, an
// ignore text and the longest key of the translation table (earlier rows win ties), and
// otherwise copies one character. Matching is greedy, left to right, never looking back.

#include "zelvano/core/profile.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelvano::core {
namespace detail {
struct Plan;
}

struct ConversionSwitches {
    bool useTransliteration = true;
    bool useIgnore = true;
    bool useIgnoreText = true;
    bool copyIgnore = false;

    friend bool operator==(const ConversionSwitches&, const ConversionSwitches&) = default;
};

// Converts `text` up to its first U+0000. A profile without rows returns the text unchanged.
std::u16string Convert(std::u16string_view text, Direction direction, const Profile& profile,
                       const ConversionSwitches& switches);
// Converts with the set's current profile.
std::u16string Convert(std::u16string_view text, Direction direction, const ProfileSet& profiles,
                       const ConversionSwitches& switches);

// One profile's conversion in one direction with one set of switches, compiled once (its
// key index and dispatch table) and then applied to any number of texts, each exactly as
// `Convert` converts it. Takes what it needs from the profile; later changes to the
// profile do not affect it.
class CompiledConversion {
public:
    CompiledConversion(const Profile& profile, Direction direction, const ConversionSwitches& switches);
    ~CompiledConversion();
    CompiledConversion(CompiledConversion&&) noexcept;
    CompiledConversion& operator=(CompiledConversion&&) noexcept;

    std::u16string Convert(std::u16string_view text) const;

private:
    std::unique_ptr<const detail::Plan> plan_;
};

// The compiled conversions asked for most recently, so that converting on every keystroke
// does not compile the profile each time. An entry serves while the profile's rows,
// context rows, ignore texts and markers equal those it was compiled from, in the same
// direction with the same switches; an edited profile is compiled afresh when next asked
// for. Comparing the rows costs far less than compiling them.
class ConversionCache {
public:
    const CompiledConversion& For(const Profile& profile, Direction direction, const ConversionSwitches& switches);

private:
    // Both directions of two profiles: typing in either pane, and going back to the
    // profile used before.
    static constexpr std::size_t kCapacity = 4;
    struct Entry {
        Profile rows; // the compiled members only
        Direction direction;
        ConversionSwitches switches;
        CompiledConversion conversion;
    };
    std::vector<Entry> entries_; // most recently used first
};

// Buffer size, in characters, for callers that convert into fixed buffers:
// (max(R, M) + 1) * length + 1, with R the longest replacement and M the longest marker
// (1 when `useMarkers` is off). Without a profile the result is 0.
std::size_t OutputCapacity(std::size_t length, Direction direction, bool useMarkers, const Profile* profile);

// The direction Auto Transliteration takes for `text`: top to bottom when its first
// character is a whole top string of a row, else bottom to top when it is a whole bottom
// string, else `fallback`. Rows are scanned in order; their direction bits are not read.
Direction ResolveAutoDirection(std::u16string_view text, const Profile& profile, Direction fallback);

// Converts a text that arrives in chunks. The output, concatenated, is exactly what
// `Convert` gives for the whole text; memory stays bounded by the longest key or marker.
// A U+0000 ends one text and starts another: it is passed through, and conversion
// starts afresh after it, so a stream of NUL-separated texts converts each one whole.
class ConversionStream {
public:
    // Takes what it needs from `profile`; later changes to the profile do not affect it.
    ConversionStream(const Profile& profile, Direction direction, const ConversionSwitches& switches);
    ~ConversionStream();
    ConversionStream(ConversionStream&&) noexcept;
    ConversionStream& operator=(ConversionStream&&) noexcept;

    // Appends to `out` every character whose conversion is already decided.
    void Feed(std::u16string_view chunk, std::u16string& out);
    // Ends the text: appends the rest. The stream can then take a new text.
    void Finish(std::u16string& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zelvano::core
