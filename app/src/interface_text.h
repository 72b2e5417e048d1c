// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the string tables in the interface language of the running program.

#include "zelvano/resources/string_tables.h"
#include "zelvano/storage/settings_store.h"

#include <QString>

#include <string>

namespace zelvano::app {

// The string of the message set, or `fallback` when no table has it.
std::string MessageText(const storage::PersistentState& state, std::uint16_t id, const std::string& fallback = {});
// The string of the control set, or `fallback`.
std::string ControlText(const storage::PersistentState& state, std::uint16_t id, const std::string& fallback = {});

inline QString ToQt(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
// A text shown in a menu item or a group-box title, where '&' marks a mnemonic.
inline QString ToQtLabel(const std::string& utf8) {
    return QString::fromStdString(utf8).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace zelvano::app
