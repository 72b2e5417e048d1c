#include "zelvano/platform/xdg_dirs.h"

#include <cstdlib>

namespace zelvano::platform {

std::filesystem::path XdgConfigHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".config";
    }
    return ".config";
}

} // namespace zelvano::platform
