// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_keyboard.h"

#include <algorithm>
#include <cstring>

namespace zelvano::platform {

xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name, bool onlyIfExists) {
    const auto cookie =
        xcb_intern_atom(connection, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<xcb_keycode_t> KeycodesOf(xcb_connection_t* connection, std::uint32_t keysym, KeysymColumns columns) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_keycode_t first = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, first, count), nullptr),
        &std::free);
    std::vector<xcb_keycode_t> found;
    if (!mapping)
        return found;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    const int searched = columns == KeysymColumns::First ? std::min(perKeycode, 1) : perKeycode;
    for (int code = 0; code < count; ++code) {
        for (int column = 0; column < searched; ++column) {
            if (keysyms[code * perKeycode + column] == keysym) {
                found.push_back(static_cast<xcb_keycode_t>(first + code));
                break;
            }
        }
    }
    return found;
}

} // namespace zelvano::platform
