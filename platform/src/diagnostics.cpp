// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/diagnostics.h"

#include <atomic>
#include <mutex>

namespace zelvano::diag {
namespace {

constexpr std::size_t kCount = std::size(kCategories);
std::atomic<bool> enabled[kCount];
std::mutex sinkMutex;
Sink& TheSink() {
    static Sink sink;
    return sink;
}

std::size_t Index(Category category) {
    return static_cast<std::size_t>(category);
}

} // namespace

const char* CategoryName(Category category) {
    switch (category) {
    case Category::HotKeys:
        return "zelvano.hotkeys";
    case Category::Accessibility:
        return "zelvano.accessibility";
    case Category::Clipboard:
        return "zelvano.clipboard";
    case Category::Settings:
        return "zelvano.settings";
    case Category::Files:
        return "zelvano.files";
    }
    return "zelvano";
}

void SetSink(Sink sink) {
    const std::lock_guard lock(sinkMutex);
    TheSink() = std::move(sink);
}

void SetEnabled(Category category, bool on) {
    enabled[Index(category)].store(on, std::memory_order_relaxed);
}

bool Enabled(Category category) {
    return enabled[Index(category)].load(std::memory_order_relaxed);
}

void Log(Category category, std::string_view message) {
    if (!Enabled(category))
        return;
    const std::lock_guard lock(sinkMutex);
    if (TheSink())
        TheSink()(category, message);
}

} // namespace zelvano::diag
