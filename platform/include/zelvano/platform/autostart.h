// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start with the desktop session: the XDG autostart entry zelvano.desktop. Only this one
// file is ever written or removed.

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvano::platform {

// $XDG_CONFIG_HOME/autostart/zelvano.desktop (see XdgConfigHome).
std::filesystem::path AutostartEntryPath();

// The Exec value: the program path in double quotes (with ", `, $ and \ escaped by a
// backslash and % doubled), then " -hide" when `hidden`; escaped again as a desktop-entry
// string.
std::string AutostartExec(std::string_view programPath, bool hidden);

// The whole entry: [Desktop Entry], Type, Name, Exec, Terminal.
std::string AutostartEntryText(std::string_view programPath, bool hidden);

// Writes the entry (through a temporary file in the same folder, renamed over it),
// creating its folder when needed.
bool WriteAutostartEntry(const std::filesystem::path& entryPath, std::string_view programPath, bool hidden);

// Removes the entry; true when there is none afterwards.
bool RemoveAutostartEntry(const std::filesystem::path& entryPath);

} // namespace zelvano::platform
