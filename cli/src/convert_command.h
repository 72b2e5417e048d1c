// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// zelvano-cli convert: converts files or standard input to standard output as a stream.

#include "cli_io.h"
#include "cli_settings.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace zelvano::cli {

struct ConvertOptions {
    std::string profile;
    std::string profileFile; // a profile file used instead of a slot
    std::string standard;    // a standard transliteration used instead of a slot
    bool reverse = false;
    bool automatic = false;
    bool noTransliteration = false;
    bool noIgnore = false;
    bool noIgnoreText = false;
    bool copyIgnore = false;
    bool replace = false; // invalid input becomes U+FFFD instead of ending that input
    std::string fromCode;   // the input's encoding by iconv's name; empty: UTF-8 or by its mark
    std::string outputPath; // a file written in place of standard output
    std::vector<std::string> files;
};

void AddConvertOptions(CLI::App& command, ConvertOptions& options);
int RunConvert(const ConvertOptions& options, const CliSettings& settings, const CliIo& io);

} // namespace zelvano::cli
