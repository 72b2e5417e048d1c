// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the benchmark prose to standard output as UTF-8: `cyrillic` (default) or `latin`,
// repeated COUNT times (default 1), so scripts can build inputs of any size.
#include "bench_text.h"

#include "zelvano/core/unicode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const bool latin = argc > 1 && std::strcmp(argv[1], "latin") == 0;
    const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1;
    const std::string text =
        zelvano::core::Utf16ToUtf8(latin ? zelvano::bench::Latin8MB() : zelvano::bench::Cyrillic8MB());
    for (long i = 0; i < count; ++i) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            return 1;
    }
    return 0;
}
