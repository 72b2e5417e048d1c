// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_text.h"

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"
#include "zelvano/core/unicode.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zelvano::bench {

std::u16string RussianProse(std::size_t bytes) {
    std::ifstream seed(ZELVANO_BENCH_DATA_DIR "/seed_ru.txt", std::ios::binary);
    if (!seed)
        throw std::runtime_error("cannot read " ZELVANO_BENCH_DATA_DIR "/seed_ru.txt");
    std::vector<std::string> sentences;
    for (std::string line; std::getline(seed, line);) {
        if (!line.empty())
            sentences.push_back(line);
    }
    std::mt19937 rng(6000);
    std::uniform_int_distribution<std::size_t> pick(0, sentences.size() - 1);
    std::uniform_int_distribution<int> paragraphLength(3, 8);
    std::string text;
    while (text.size() < bytes) {
        const int n = paragraphLength(rng);
        for (int i = 0; i < n; ++i)
            (text += sentences[pick(rng)]) += i + 1 < n ? " " : "\n";
    }
    return core::Utf8ToUtf16(text);
}

const std::u16string& Cyrillic8MB() {
    static const std::u16string text = RussianProse(8u << 20);
    return text;
}

const std::u16string& Latin8MB() {
    static const std::u16string text =
        core::Convert(Cyrillic8MB(), core::Direction::BottomToTop, core::BuiltinProfile(0), core::ConversionSwitches{});
    return text;
}

} // namespace zelvano::bench
