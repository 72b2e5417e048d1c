// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Closes file descriptors on a helper thread.
//
// Closing the last descriptor of a file that a rename has just replaced frees the old file's
// blocks; on some file systems (ext4 mounted with online discard, for one) that takes longer
// than converting a small file. Handing those descriptors to a helper thread lets the walk go
// on meanwhile. Everything handed over is closed when the closer is destroyed.

#include "zelvano/platform/posix_io.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zelvano::files {

class DeferredCloser {
public:
    DeferredCloser() = default;
    DeferredCloser(const DeferredCloser&) = delete;
    DeferredCloser& operator=(const DeferredCloser&) = delete;
    ~DeferredCloser();

    void Close(platform::UniqueFd fd);

private:
    void Work();

    // Few enough that a run never comes near the process's limit of open descriptors.
    static constexpr std::size_t kMaxPending = 64;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<platform::UniqueFd> pending_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace zelvano::files
