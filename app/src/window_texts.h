#pragma once
// Applies the interface-language texts to a window by the numeric ids its widgets,
// actions and popup menus carry as properties.

#include "zelvano/storage/settings_store.h"

#include <cstdint>

class QWidget;

namespace zelvano::app {

// Property holding the control, command or window id (an unsigned 16-bit number).
inline constexpr const char* kIdProperty = "zelvanoId";
// Properties of a popup menu: the id of its menu template and its depth-first index there.
inline constexpr const char* kPopupMenuProperty = "zelvanoMenu";
inline constexpr const char* kPopupIndexProperty = "zelvanoPopupIndex";

// Control texts of the window's own widgets (not those of windows it owns) and its caption.
// Labels, buttons, group boxes and text fields keep their text when the id has no string;
// combo boxes are refilled from the "\n"-separated list of their id.
void localizeWindow(QWidget& window, const storage::PersistentState& state, std::uint16_t windowId);
// Texts of the window's actions (the control string of their command id, empty without
// one) and titles of its popup menus (the popup string of their menu template).
void localizeMenus(QWidget& window, const storage::PersistentState& state);

} // namespace zelvano::app
