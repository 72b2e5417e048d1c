// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's XDG base folders and the program's own folders in them.

#include <filesystem>

namespace zelvano::platform {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::filesystem::path XdgConfigHome();
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::filesystem::path XdgDataHome();
// $XDG_STATE_HOME when it is an absolute path, else $HOME/.local/state.
std::filesystem::path XdgStateHome();

// The program's data folder, $XDG_DATA_HOME/zelvano: where profile files and pane-text
// files are kept. Never the process's working directory.
std::filesystem::path DataFolder();

// Creates `folder` (and any missing parents) when it does not exist; the folder itself is
// made private to the user (0700), parents get the usual modes. An existing folder is
// tightened to 0700 when `tighten` is set and it is ours. False when it is not a folder
// afterwards.
bool EnsurePrivateFolder(const std::filesystem::path& folder, bool tighten = true);

} // namespace zelvano::platform
