// SPDX-License-Identifier: GPL-3.0-or-later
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

// A value that must not be empty: an empty standard id or file name would otherwise fall
// back silently to a default.
inline CLI::Validator NonEmptyValidator(const char* what, const char* name) {
    return CLI::Validator(
        [what](std::string& value) { return value.empty() ? std::string(what) + " is required" : std::string(); },
        name);
}

} // namespace zelvano::cli
