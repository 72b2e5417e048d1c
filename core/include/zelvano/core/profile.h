// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The profile model: translation rows, ignore markers, ignore texts, the ten slots,
// the character comparison every matching and ordering uses, and derived lengths.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvano::core {

// Bits of the `directions` word of a row or an ignore-text entry.
inline constexpr std::uint32_t kTopToBottomBit = 1;
inline constexpr std::uint32_t kBottomToTopBit = 2;
inline constexpr std::uint32_t kBothDirections = kTopToBottomBit | kBottomToTopBit;

enum class Direction : std::uint32_t { TopToBottom = 0, BottomToTop = 1 };

constexpr std::uint32_t DirectionBit(Direction d) {
    return d == Direction::TopToBottom ? kTopToBottomBit : kBottomToTopBit;
}
constexpr Direction Opposite(Direction d) {
    return d == Direction::TopToBottom ? Direction::BottomToTop : Direction::TopToBottom;
}

enum class PaneSide : std::uint32_t { Top = 0, Bottom = 1 };

struct TranslationPair {
    std::u16string top;
    std::u16string bottom;
    std::uint32_t directions = kBothDirections;

    friend bool operator==(const TranslationPair&, const TranslationPair&) = default;
};

// Index order of the four markers; a marker is selected by 2 * side + kind.
enum MarkerIndex : std::size_t { BeginTop = 0, EndTop = 1, BeginBottom = 2, EndBottom = 3 };

struct IgnoreMarkers {
    std::array<std::u16string, 4> marker;

    std::u16string& operator[](std::size_t index) { return marker[index]; }
    const std::u16string& operator[](std::size_t index) const { return marker[index]; }
    const std::u16string& Begin(PaneSide side) const { return marker[2 * static_cast<std::size_t>(side)]; }
    const std::u16string& End(PaneSide side) const { return marker[2 * static_cast<std::size_t>(side) + 1]; }

    friend bool operator==(const IgnoreMarkers&, const IgnoreMarkers&) = default;
};

struct IgnoreTextEntry {
    std::u16string text;
    std::uint32_t directions = kBothDirections;

    friend bool operator==(const IgnoreTextEntry&, const IgnoreTextEntry&) = default;
};

// A translation row that applies only where the source character just before its key
// meets a condition: one of `characters` (OneOf), or none of them, the start of the text
// included (NoneOf). "At the start of a word" is NoneOf with the letters of the alphabet.
// Where it applies, such a row competes with the plain rows by key length and wins ties.
struct ContextRow {
    enum class After : std::uint32_t { OneOf = 0, NoneOf = 1 };
    After after = After::NoneOf;
    std::u16string characters;
    TranslationPair pair;

    friend bool operator==(const ContextRow&, const ContextRow&) = default;
};

struct Profile {
    std::vector<TranslationPair> translation;
    std::string LangTop; // UTF-8 display names; the engine never reads them
    std::string LangBottom;
    IgnoreMarkers markers;
    std::vector<IgnoreTextEntry> ignoreText;
    // Part of the translation table, kept last so that existing initialisers stay valid;
    // empty in the built-in profiles.
    std::vector<ContextRow> contextRows = {};

    friend bool operator==(const Profile&, const Profile&) = default;
};

inline constexpr std::size_t kProfileSlotCount = 10;

struct ProfileSet {
    std::array<Profile, kProfileSlotCount> profiles;
    std::size_t current = 0;

    ProfileSet() = default;
    // Copying a set copies the ten profiles slot by slot; the current slot stays the
    // receiver's own (the Options dialog edits a copy and must not move `current`).
    ProfileSet(const ProfileSet& other) : profiles(other.profiles) {}
    ProfileSet& operator=(const ProfileSet& other) {
        profiles = other.profiles;
        return *this;
    }
    ProfileSet(ProfileSet&&) = default;
    ProfileSet& operator=(ProfileSet&&) = default;
    ~ProfileSet() = default;

    Profile& Current() { return profiles[current]; }
    const Profile& Current() const { return profiles[current]; }
};

// Code-unit comparison: never depends on the locale.
constexpr int CompareChars(char16_t a, char16_t b) {
    return static_cast<int>(a) - static_cast<int>(b);
}
int CompareStrings(std::u16string_view x, std::u16string_view y);
// True when `s` stands in `text` at `position`; an empty `s` matches everywhere,
// also at the end. Nothing past the end of `text` is read.
bool MatchesAt(std::u16string_view text, std::size_t position, std::u16string_view s);
bool PairsEqual(const TranslationPair& p, const TranslationPair& q);

// The side of a row that is the key (source) or the replacement for a direction.
inline const std::u16string& KeyOf(const TranslationPair& row, Direction d) {
    return d == Direction::TopToBottom ? row.top : row.bottom;
}
inline const std::u16string& ReplacementOf(const TranslationPair& row, Direction d) {
    return d == Direction::TopToBottom ? row.bottom : row.top;
}
// Markers looked for in the source of a direction, and written to its output.
inline PaneSide SourceSide(Direction d) {
    return d == Direction::TopToBottom ? PaneSide::Top : PaneSide::Bottom;
}
inline PaneSide TargetSide(Direction d) {
    return d == Direction::TopToBottom ? PaneSide::Bottom : PaneSide::Top;
}

// Rows of `translation`; context rows are not counted.
std::size_t RowCount(const Profile& profile);
// Both lengths take the context rows in too.
std::size_t MaxKeyLength(const Profile& profile, Direction direction);
std::size_t MaxReplacementLength(const Profile& profile, Direction direction);
std::size_t MaxMarkerLength(const Profile& profile);
std::size_t MaxIgnoreTextLength(const Profile& profile);

// Resets one part of `profile` to the built-in default of `slot` (0..9).
void ResetLanguages(std::size_t slot, Profile& profile);
void ResetTranslation(std::size_t slot, Profile& profile);
void ResetIgnoreMarkers(std::size_t slot, Profile& profile);
void ResetIgnoreText(std::size_t slot, Profile& profile);

} // namespace zelvano::core
