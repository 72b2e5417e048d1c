#pragma once
// The desktop program's run: the single-copy rule, the display check, loading the
// settings, the main window shown as the command line and the saved placement say, the
// event loop, and saving on exit, at the session manager's request and on SIGTERM,
// SIGINT and SIGHUP.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvano::app {

// The show command a first argument asks for: "-min", "-max" or "-hide", compared exactly;
// nothing for any other argument or none.
std::optional<std::uint32_t> ShowCommandFromArgument(std::optional<std::string_view> firstArgument);

int RunDesktop(int argc, char** argv);

} // namespace zelvano::app
