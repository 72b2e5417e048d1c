// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_app.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // A closed pipe downstream is reported as a write error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    return zelvano::cli::RunCli(args, {STDIN_FILENO, STDOUT_FILENO, std::cerr, ::isatty(STDERR_FILENO) == 1});
}
