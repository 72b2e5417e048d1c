// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

namespace zelvano::cli {

// Where a command reads its standard input and writes its results and messages.
struct CliIo {
    int in;
    int out;
    std::ostream& err;
    bool errIsTerminal = false; // progress is shown only on a terminal
};

// Every message on standard error starts with the tool's name.
inline std::ostream& Message(const CliIo& io) {
    return io.err << "zelvano-cli: ";
}

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

} // namespace zelvano::cli
