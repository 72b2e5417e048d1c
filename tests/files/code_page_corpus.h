// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A corpus of texts in the code pages Zelvano tells apart, built from Debian's hunspell word
// lists (hunspell-ru, -uk, -bg, -en-us, -de-de, -fr) with generated sentences, at several
// sizes and as groups of short tag texts.

#include <cstddef>
#include <string>
#include <vector>

namespace zelvano::test {

struct CorpusSample {
    std::string language; // "ru", "en", ...
    std::string encoding; // an iconv name: "CP1251", "UTF-16LE", ...
    std::string size;     // "50", "200", "2000" or "tags"
    std::string bytes;    // the encoded text; tag groups are joined by '\n'
    std::u16string text;  // what it says
};

// `perClass` samples for each language, encoding and size. Empty, with `error` set, when a
// word list is missing.
std::vector<CorpusSample> BuildCorpus(std::size_t perClass, std::string& error);

// Whether `encoding` is a Cyrillic code page.
bool IsCyrillicEncoding(const std::string& encoding);

} // namespace zelvano::test
