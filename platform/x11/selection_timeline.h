// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the PRIMARY selection still stands for text the user has selected. X keeps
// PRIMARY with its last owner after the passage is gone: a browser keeps it when a click
// clears the selection, and a field that took typed text over its selection still offers
// the old passage. Pasting a conversion of it would put text the user never asked for at
// the cursor. A selection counts as current only when it changed hands after the user's
// last click and last key, the key that asked for the conversion aside: every way to
// select text takes PRIMARY after the press that made the selection, and every way to
// leave it (a click, a key that types, moves or pastes) is a press after it. Copying
// (Ctrl+C, Ctrl+Insert) and selecting everything again (Ctrl+A) leave it as it is.

#include <bitset>
#include <cstdint>
#include <optional>

namespace zelvano::platform {

enum class SelectionAge {
    Current,
    Unknown, // PRIMARY has not changed hands since the watch began
    Stale,   // the user clicked or pressed a key since
};

// Keycodes by what they do to a selection, from the server's keyboard map.
struct SelectionKeys {
    std::bitset<256> modifiers;       // in the modifier map: holding one changes nothing
    std::bitset<256> control;         // the Control modifier's keys
    std::bitset<256> copyOrSelectAll; // c, a and Insert: with Control held they keep the selection
};

// Fed with server times, which wrap after 49 days: times are compared by their distance.
class SelectionTimeline {
public:
    void SetKeys(const SelectionKeys& keys) { keys_ = keys; }
    void OwnerChanged(std::uint32_t time);
    // A press of a key already down is the server's auto-repeat.
    void KeyPressed(std::uint32_t time, std::uint8_t keycode);
    void KeyReleased(std::uint8_t keycode);
    // Buttons 4 to 7 are the wheel, which scrolls and leaves the selection alone.
    void ButtonPressed(std::uint32_t time, std::uint32_t button);

    SelectionAge Age() const;

private:
    SelectionKeys keys_;
    std::optional<std::uint32_t> ownerChanged_;
    // The last two presses that may leave the selection: the last is the hot key.
    std::optional<std::uint32_t> lastKey_;
    std::optional<std::uint32_t> keyBeforeLast_;
    std::optional<std::uint32_t> lastButton_;
    std::bitset<256> keysDown_;
};

} // namespace zelvano::platform
