// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A corpus of texts in the code pages Zelvano tells apart, built from Debian's hunspell word
// lists (hunspell-ru, -uk, -bg, -en-us, -de-de, -fr) with generated sentences, at several
// sizes and as groups of short tag texts.

#include "zelvano/platform/code_page_detection.h"

#include <cstddef>
#include <optional>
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

// The encoding a file of `bytes` is read in, as the content step decides it: UTF-16 told
// from its NUL bytes ("not text" for NULs that are not UTF-16), UTF-8 when the bytes are
// valid UTF-8, else the detector's answer with `fallback` as the locale's code page.
std::string DecideEncoding(platform::CodePageDetector& detector, const std::string& bytes,
                           const std::string& fallback);

// `bytes` read as `encoding` (UTF-8, and ASCII with it, only when valid); nothing when there
// is no such encoding or the bytes are not in it.
std::optional<std::u16string> DecodeAs(const std::string& bytes, const std::string& encoding);

} // namespace zelvano::test
