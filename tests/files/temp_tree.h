// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A temporary folder tree for file translation tests, removed at the end of the test.

#include "zelvano/core/profile.h"

#include <filesystem>
#include <map>
#include <string>

namespace zelvano::files::testing {

class TempTree {
public:
    // In `base`, or in the system's folder for temporary files.
    explicit TempTree(const std::filesystem::path& base = {});
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

    // Writes `bytes` to `relative`, creating the folders on the way.
    void Write(const std::string& relative, const std::string& bytes) const;
    void MakeFolder(const std::string& relative) const;
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

    // Every item below the root by its relative path: a folder maps to "/", a link to
    // "-> target", a file to its content, anything else to "(special file)".
    std::map<std::string, std::string> Snapshot() const;

private:
    std::filesystem::path root_;
};

// A small profile with readable rows: Latin letters on top, Cyrillic below, "sh" <-> "ш",
// and "**" for all four markers.
core::Profile TestProfile();
core::ProfileSet TestProfileSet();

} // namespace zelvano::files::testing
