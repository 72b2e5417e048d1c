// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one part of a save wrote to files.

#include <filesystem>
#include <vector>

namespace zelvano::storage {

struct SavedFiles {
    std::vector<std::filesystem::path> written; // the files this save wrote
    bool complete = true;                       // false when something could not be written

    void Add(SavedFiles other) {
        written.insert(written.end(), other.written.begin(), other.written.end());
        complete = complete && other.complete;
    }
};

} // namespace zelvano::storage
