// SPDX-License-Identifier: GPL-3.0-or-later
#include "temp_tree.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace zelvano::files::testing {

namespace fs = std::filesystem;

TempTree::TempTree(const fs::path& base) {
    std::string pattern = ((base.empty() ? fs::temp_directory_path() : base) / "zelvano-files-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
}

TempTree::~TempTree() {
    std::error_code ignored;
    // Folders a test made unwritable must be opened again to be removed.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(root_, ignored);
}

void TempTree::Write(const std::string& relative, const std::string& bytes) const {
    const fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

void TempTree::MakeFolder(const std::string& relative) const {
    fs::create_directories(root_ / relative);
}

std::string TempTree::Read(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempTree::Exists(const std::string& relative) const {
    return fs::exists(fs::symlink_status(root_ / relative));
}

std::map<std::string, std::string> TempTree::Snapshot() const {
    std::map<std::string, std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied)) {
        const std::string relative = entry.path().lexically_relative(root_).string();
        if (entry.is_symlink()) {
            items[relative] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            items[relative] = "/";
        } else if (!entry.is_regular_file()) {
            items[relative] = "(special file)";
        } else {
            items[relative] = Read(relative);
        }
    }
    return items;
}

core::Profile TestProfile() {
    core::Profile p;
    p.LangTop = "Latin";
    p.LangBottom = "Cyrillic";
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"sh", u"ш"}, {u"a", u"а"}, {u"d", u"д"}, {u"m", u"м"}, {u"o", u"о"}, {u"t", u"т"},
    };
    for (const auto& [top, bottom] : rows)
        p.translation.push_back({top, bottom, core::kBothDirections});
    for (std::size_t i = 0; i < 4; ++i)
        p.markers[i] = u"**";
    return p;
}

core::ProfileSet TestProfileSet() {
    core::ProfileSet set;
    set.profiles[0] = TestProfile();
    return set;
}

} // namespace zelvano::files::testing
