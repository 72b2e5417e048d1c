// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's run: the single-copy rule, the display check, loading the
// settings, the main window shown as the command line and the saved placement say, the
// event loop, and saving on exit, at the session manager's request and on SIGTERM,
// SIGINT and SIGHUP.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvano::app {

int RunDesktop(int argc, char** argv);

} // namespace zelvano::app
