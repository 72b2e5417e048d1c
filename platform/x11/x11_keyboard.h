// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What this folder's X11 code shares: xcb's replies, atoms, and the keyboard map as the hot
// keys, the synthesised paste and the selection watch need it.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace zelvano::platform {

// A reply of xcb, freed with free() as xcb asks.
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// The atom named `name`; XCB_ATOM_NONE when the server has none of that name and
// `onlyIfExists` is set, or when the request fails.
xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name, bool onlyIfExists);

enum class KeysymColumns {
    First, // what the key gives with no modifier in the first group: the key to synthesise
    Any,   // any level and group: every key a grab must cover
};

// The keycodes whose keyboard-map entry holds `keysym` in `columns`, lowest first.
std::vector<xcb_keycode_t> KeycodesOf(xcb_connection_t* connection, std::uint32_t keysym, KeysymColumns columns);

} // namespace zelvano::platform
