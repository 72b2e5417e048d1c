// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The zelvano-cli command line: parses the arguments and runs one subcommand.

#include "cli_io.h"

#include <string>
#include <vector>

namespace zelvano::cli {

// `args` excludes the program name. Returns the exit status.
int RunCli(const std::vector<std::string>& args, const CliIo& io);

} // namespace zelvano::cli
