// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/xdg_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::platform {
namespace {

std::filesystem::path BaseFolder(const char* variable, const char* underHome) {
    if (const char* xdg = std::getenv(variable); xdg != nullptr && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / underHome;
    }
    return underHome;
}

} // namespace

std::filesystem::path XdgConfigHome() {
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path XdgDataHome() {
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path XdgStateHome() {
    return BaseFolder("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path DataFolder() {
    return XdgDataHome() / "zelvano";
}

bool EnsurePrivateFolder(const std::filesystem::path& folder, bool tighten) {
    if (folder.empty())
        return false;
    std::error_code ec;
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder)
        std::filesystem::create_directories(parent, ec);
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (tighten && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(folder.c_str(), st.st_mode & 07700);
    return true;
}

} // namespace zelvano::platform
