#pragma once
// Checks of option values shared by the subcommands.

#include <CLI/CLI.hpp>

namespace zelvano::cli {

// A profile named on the command line: an empty name would silently mean the current one.
inline CLI::Validator ProfileNameValidator() {
    return CLI::Validator(
        [](std::string& value) {
            return value.empty() ? std::string("a profile name or a number 1 to 10 is required") : std::string();
        },
        "NAME|N");
}

} // namespace zelvano::cli
