// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Windows virtual-key codes a hot-key binding may hold, and the key each one is on
// X11 (a key symbol of X11/keysym.h) and in Qt (a Qt::Key). The hot-key field reads keys
// through the Qt column and the X11 grabs and the desktop portal register them through the
// X11 column, so both live in this one list and cannot drift apart.
//
// A list is expanded with a macro of the reader's own that takes (code, x11, qt) and uses
// the column it knows; the other column's names are never compiled, so this header needs
// neither Qt nor X11. XCB_NO_SYMBOL in the X11 column: the key is not grabbed on X11 (the
// lock keys, and the browser and media keys the desktop keeps for itself).

#include <cstdint>

namespace zelvano::core {

// Letters 'A'..'Z' and digits '0'..'9' are their own codes; these ranges follow the same
// order as the X11 and Qt keys they stand for.
inline constexpr std::uint16_t kFirstKeypadDigit = 0x60; // VK_NUMPAD0 .. VK_NUMPAD9
inline constexpr std::uint16_t kFirstFunctionKey = 0x70; // VK_F1 .. VK_F24
inline constexpr int kFunctionKeyCount = 24;

} // namespace zelvano::core

// The other keys of the main block. Each code, each X11 symbol and each Qt key appears once,
// so the list reads both ways.
#define ZELVANO_NAMED_VIRTUAL_KEYS(ROW)                                                                                \
    ROW(0x08, XK_BackSpace, Qt::Key_Backspace)                                                                         \
    ROW(0x09, XK_Tab, Qt::Key_Tab)                                                                                     \
    ROW(0x0C, XK_Clear, Qt::Key_Clear)                                                                                 \
    ROW(0x0D, XK_Return, Qt::Key_Return)                                                                               \
    ROW(0x13, XK_Pause, Qt::Key_Pause)                                                                                 \
    ROW(0x14, XCB_NO_SYMBOL, Qt::Key_CapsLock)                                                                         \
    ROW(0x1B, XK_Escape, Qt::Key_Escape)                                                                               \
    ROW(0x20, XK_space, Qt::Key_Space)                                                                                 \
    ROW(0x21, XK_Prior, Qt::Key_PageUp)                                                                                \
    ROW(0x22, XK_Next, Qt::Key_PageDown)                                                                               \
    ROW(0x23, XK_End, Qt::Key_End)                                                                                     \
    ROW(0x24, XK_Home, Qt::Key_Home)                                                                                   \
    ROW(0x25, XK_Left, Qt::Key_Left)                                                                                   \
    ROW(0x26, XK_Up, Qt::Key_Up)                                                                                       \
    ROW(0x27, XK_Right, Qt::Key_Right)                                                                                 \
    ROW(0x28, XK_Down, Qt::Key_Down)                                                                                   \
    ROW(0x29, XCB_NO_SYMBOL, Qt::Key_Select)                                                                           \
    ROW(0x2C, XK_Print, Qt::Key_Print)                                                                                 \
    ROW(0x2D, XK_Insert, Qt::Key_Insert)                                                                               \
    ROW(0x2E, XK_Delete, Qt::Key_Delete)                                                                               \
    ROW(0x2F, XK_Help, Qt::Key_Help)                                                                                   \
    ROW(0x5D, XK_Menu, Qt::Key_Menu)                                                                                   \
    ROW(0x5F, XCB_NO_SYMBOL, Qt::Key_Sleep)                                                                            \
    ROW(0x90, XCB_NO_SYMBOL, Qt::Key_NumLock)                                                                          \
    ROW(0x91, XK_Scroll_Lock, Qt::Key_ScrollLock)                                                                      \
    ROW(0xA6, XCB_NO_SYMBOL, Qt::Key_Back)                                                                             \
    ROW(0xA7, XCB_NO_SYMBOL, Qt::Key_Forward)                                                                          \
    ROW(0xA8, XCB_NO_SYMBOL, Qt::Key_Refresh)                                                                          \
    ROW(0xA9, XCB_NO_SYMBOL, Qt::Key_Stop)                                                                             \
    ROW(0xAA, XCB_NO_SYMBOL, Qt::Key_Search)                                                                           \
    ROW(0xAB, XCB_NO_SYMBOL, Qt::Key_Favorites)                                                                        \
    ROW(0xAC, XCB_NO_SYMBOL, Qt::Key_HomePage)                                                                         \
    ROW(0xAD, XCB_NO_SYMBOL, Qt::Key_VolumeMute)                                                                       \
    ROW(0xAE, XCB_NO_SYMBOL, Qt::Key_VolumeDown)                                                                       \
    ROW(0xAF, XCB_NO_SYMBOL, Qt::Key_VolumeUp)                                                                         \
    ROW(0xB0, XCB_NO_SYMBOL, Qt::Key_MediaNext)                                                                        \
    ROW(0xB1, XCB_NO_SYMBOL, Qt::Key_MediaPrevious)                                                                    \
    ROW(0xB2, XCB_NO_SYMBOL, Qt::Key_MediaStop)                                                                        \
    ROW(0xB3, XCB_NO_SYMBOL, Qt::Key_MediaTogglePlayPause)                                                             \
    ROW(0xB4, XCB_NO_SYMBOL, Qt::Key_LaunchMail)                                                                       \
    ROW(0xB5, XCB_NO_SYMBOL, Qt::Key_LaunchMedia)                                                                      \
    ROW(0xB6, XCB_NO_SYMBOL, Qt::Key_Launch0)                                                                          \
    ROW(0xB7, XCB_NO_SYMBOL, Qt::Key_Launch1)                                                                          \
    ROW(0xBA, XK_semicolon, Qt::Key_Semicolon)                                                                         \
    ROW(0xBB, XK_equal, Qt::Key_Equal)                                                                                 \
    ROW(0xBC, XK_comma, Qt::Key_Comma)                                                                                 \
    ROW(0xBD, XK_minus, Qt::Key_Minus)                                                                                 \
    ROW(0xBE, XK_period, Qt::Key_Period)                                                                               \
    ROW(0xBF, XK_slash, Qt::Key_Slash)                                                                                 \
    ROW(0xC0, XK_grave, Qt::Key_QuoteLeft)                                                                             \
    ROW(0xDB, XK_bracketleft, Qt::Key_BracketLeft)                                                                     \
    ROW(0xDC, XK_backslash, Qt::Key_Backslash)                                                                         \
    ROW(0xDD, XK_bracketright, Qt::Key_BracketRight)                                                                   \
    ROW(0xDE, XK_apostrophe, Qt::Key_Apostrophe)

// The number-pad keys other than the digits; Qt reports them with KeypadModifier.
#define ZELVANO_KEYPAD_VIRTUAL_KEYS(ROW)                                                                               \
    ROW(0x6A, XK_KP_Multiply, Qt::Key_Asterisk)                                                                        \
    ROW(0x6B, XK_KP_Add, Qt::Key_Plus)                                                                                 \
    ROW(0x6C, XK_KP_Separator, Qt::Key_Comma)                                                                          \
    ROW(0x6D, XK_KP_Subtract, Qt::Key_Minus)                                                                           \
    ROW(0x6E, XK_KP_Decimal, Qt::Key_Period)                                                                           \
    ROW(0x6F, XK_KP_Divide, Qt::Key_Slash)
