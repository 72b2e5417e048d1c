// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why the program did what it did: lines in named categories, off by default. The desktop
// program hands them to Qt's logging categories of the same names (QT_LOGGING_RULES=
// "zelvano.*=true" turns them on); zelvano-cli writes them to standard error with -v. Code
// without Qt writes through this, so both see the same lines.

#include <functional>
#include <string_view>

namespace zelvano::diag {

enum class Category { HotKeys, Accessibility, Clipboard, Settings, Files };
inline constexpr Category kCategories[] = {Category::HotKeys, Category::Accessibility, Category::Clipboard,
                                           Category::Settings, Category::Files};

// "zelvano.hotkeys", "zelvano.accessibility", "zelvano.clipboard", "zelvano.settings",
// "zelvano.files".
const char* CategoryName(Category category);

// Where enabled lines go; called from any thread. Set once at start-up.
using Sink = std::function<void(Category, std::string_view)>;
void SetSink(Sink sink);
void SetEnabled(Category category, bool enabled);
bool Enabled(Category category);

// Writes `message` when its category is on; cheap when it is off (test Enabled before
// building a costly message).
void Log(Category category, std::string_view message);

} // namespace zelvano::diag
