// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/storage/standards.h"

#include "file_bytes.h"

#include <cstdlib>
#include <system_error>

namespace zelvano::storage {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kIndexName = "index.txt";

bool HoldsIndex(const fs::path& folder) {
    std::error_code error;
    return !folder.empty() && fs::is_regular_file(folder / kIndexName, error);
}

std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.emplace_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

} // namespace

fs::path StandardsFolder() {
    if (const char* chosen = std::getenv("ZELVANO_STANDARDS"); chosen != nullptr && *chosen != '\0')
        return HoldsIndex(chosen) ? fs::path(chosen) : fs::path();
    const fs::path relative = fs::path("zelvano") / "standards";
    // The share folder beside the program's own bin/ comes first: whatever the prefix (a
    // package, ~/.local, a package unpacked anywhere, the build folder), a program uses the
    // data installed with it, not another copy's.
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path beside = (program.parent_path() / ".." / "share" / relative).lexically_normal();
        if (HoldsIndex(beside))
            return beside;
    }
    // Then the system's data folders, as the XDG base directories say: absolute entries
    // only, /usr/local/share and /usr/share when the variable is unset or empty.
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share/:/usr/share/";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
        if (entry.starts_with('/') && HoldsIndex(fs::path(entry) / relative))
            return fs::path(entry) / relative;
    }
    return {};
}

std::vector<StandardEntry> ReadStandardsIndex(const fs::path& folder) {
    std::vector<StandardEntry> standards;
    const auto bytes = ReadRegularFile(folder / kIndexName);
    if (!bytes)
        return standards;
    std::string_view text = *bytes;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        auto f = SplitFields(line);
        if (f.size() != 7 || f[0].empty())
            continue;
        standards.push_back({f[0], f[1], f[2], f[3], f[4] == "yes", f[5], f[6]});
    }
    return standards;
}

std::optional<StandardEntry> FindStandard(const std::vector<StandardEntry>& standards, std::string_view id) {
    for (const auto& entry : standards) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

fs::path StandardProfilePath(const fs::path& folder, std::string_view id) {
    return folder / (std::string(id) + ".ini");
}

} // namespace zelvano::storage
