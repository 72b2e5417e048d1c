// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keyboard map of an X server, as the hot keys and the synthesised paste need it.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace zelvano::platform {

// A reply of xcb, freed with free() as xcb asks.
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

enum class KeysymColumns {
    First, // what the key gives with no modifier in the first group: the key to synthesise
    Any,   // any level and group: every key a grab must cover
};

// The keycodes whose keyboard-map entry holds `keysym` in `columns`, lowest first.
std::vector<xcb_keycode_t> KeycodesOf(xcb_connection_t* connection, std::uint32_t keysym, KeysymColumns columns);

} // namespace zelvano::platform
