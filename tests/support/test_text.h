// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for tests: readable UTF-8 views of UTF-16 text, and seeded random profiles and
// texts for checking the fast engine against the reference.

#include "zelvano/core/profile.h"

#include <random>
#include <string>
#include <string_view>

namespace zelvano::testing {

std::string Utf8(std::u16string_view text);

// The small alphabet random profiles and texts are drawn from. Its last character, a NUL,
// goes into texts only: profile strings never hold one.
inline constexpr std::u16string_view kRandomAlphabet{u"abcAB*[]аб\u0000", 11};

// A random profile over a small alphabet, so keys overlap, repeat and nest: random rows
// (empty and duplicate keys, every `directions` value 0..3), markers that may be empty or
// equal, and sometimes ignore texts.
core::Profile RandomProfile(std::mt19937& rng, std::u16string_view alphabet = kRandomAlphabet);

// Adds up to four random context rows (both conditions, sets that may be empty) to `profile`.
void AddRandomContextRows(std::mt19937& rng, core::Profile& profile);

// A random text over the profile's own characters, its markers, and a few others.
std::u16string RandomText(std::mt19937& rng, const core::Profile& profile, std::size_t maxLength,
                          std::u16string_view alphabet = kRandomAlphabet);

} // namespace zelvano::testing
