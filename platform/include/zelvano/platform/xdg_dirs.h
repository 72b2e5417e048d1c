#pragma once
// The user's XDG base folders.

#include <filesystem>

namespace zelvano::platform {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::filesystem::path XdgConfigHome();

} // namespace zelvano::platform
