// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The benchmark texts: about 8 MB of Russian prose generated from the shipped seed text
// with a fixed seed, and its Standard transliteration.

#include <cstddef>
#include <string>

namespace zelvano::bench {

// Sentences of bench/data/seed_ru.txt in a seeded order, in paragraphs, until the UTF-8
// form holds at least `bytes` bytes. The same every run.
std::u16string RussianProse(std::size_t bytes);

// RussianProse(8 MiB) and its Standard transliteration, made once per process.
const std::u16string& Cyrillic8MB();
const std::u16string& Latin8MB();

} // namespace zelvano::bench
