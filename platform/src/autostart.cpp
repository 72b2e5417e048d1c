// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/autostart.h"

#include "zelvano/platform/file_replace.h"
#include "zelvano/platform/xdg_dirs.h"

#include <cerrno>
#include <unistd.h>

namespace zelvano::platform {

namespace fs = std::filesystem;

fs::path AutostartEntryPath() {
    return XdgConfigHome() / "autostart" / "zelvano.desktop";
}

std::string AutostartExec(std::string_view programPath, bool hidden) {
    // The Exec key's own quoting rules first...
    std::string quoted = "\"";
    for (const char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    if (hidden)
        quoted += " -hide";
    // ...then the escapes of any string value of a desktop entry.
    std::string value;
    for (const char c : quoted) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

std::string AutostartEntryText(std::string_view programPath, bool hidden) {
    return "[Desktop Entry]\nType=Application\nName=Zelvano\nExec=" + AutostartExec(programPath, hidden) +
           "\nTerminal=false\n";
}

bool WriteAutostartEntry(const fs::path& entryPath, std::string_view programPath, bool hidden) {
    std::error_code ec;
    fs::create_directories(entryPath.parent_path(), ec);
    return ReplaceFile(entryPath, AutostartEntryText(programPath, hidden), FileAccess::Private);
}

bool RemoveAutostartEntry(const fs::path& entryPath) {
    return ::unlink(entryPath.c_str()) == 0 || errno == ENOENT;
}

} // namespace zelvano::platform
