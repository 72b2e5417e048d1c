// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// zelvano-cli standards: lists the standard transliterations installed with the program,
// and finds the profile file of one for `convert --standard` and `profiles import --standard`.

#include "cli_io.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zelvano::cli {

int RunStandardsList(const CliIo& io);

// The profile file of standard `id`; nothing (and a message, with `status` set to the
// exit status) when there is no standards folder or no such standard.
std::optional<std::filesystem::path> StandardProfileFile(const std::string& id, const CliIo& io, int& status);

} // namespace zelvano::cli
