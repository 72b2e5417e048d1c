// SPDX-License-Identifier: GPL-3.0-or-later
#include "deferred_closer.h"

namespace zelvano::files {

DeferredCloser::~DeferredCloser() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void DeferredCloser::Close(platform::UniqueFd fd) {
    std::unique_lock lock(mutex_);
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            return; // no thread to be had: `fd` closes here, as it goes out of scope
        }
    }
    changed_.wait(lock, [this] { return pending_.size() < kMaxPending; });
    pending_.push_back(std::move(fd));
    changed_.notify_all();
}

void DeferredCloser::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty())
            return;
        platform::UniqueFd fd = std::move(pending_.front());
        pending_.pop_front();
        changed_.notify_all();
        lock.unlock();
        fd.Close();
        lock.lock();
    }
}

} // namespace zelvano::files
