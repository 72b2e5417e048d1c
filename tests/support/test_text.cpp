// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_text.h"

#include "zelvano/core/unicode.h"

namespace zelvano::testing {
namespace {

std::size_t Uniform(std::mt19937& rng, std::size_t lo, std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(lo, hi)(rng);
}

// Strings of 0..max characters; the NUL of the alphabet is left out of profile strings.
std::u16string RandomString(std::mt19937& rng, std::size_t maxLength, std::u16string_view alphabet) {
    std::u16string s;
    const std::size_t length = Uniform(rng, 0, maxLength);
    for (std::size_t i = 0; i < length; ++i)
        s.push_back(alphabet[Uniform(rng, 0, alphabet.size() - 2)]);
    return s;
}

} // namespace

std::string Utf8(std::u16string_view text) {
    return core::Utf16ToUtf8(text);
}

core::Profile RandomProfile(std::mt19937& rng, std::u16string_view alphabet) {
    core::Profile profile;
    const std::size_t rows = Uniform(rng, 0, 12);
    for (std::size_t i = 0; i < rows; ++i) {
        core::TranslationPair row{RandomString(rng, 3, alphabet), RandomString(rng, 3, alphabet),
                                  static_cast<std::uint32_t>(Uniform(rng, 0, 3))};
        // Duplicate an earlier key now and then, so ties between equal keys are exercised.
        if (i > 0 && Uniform(rng, 0, 4) == 0)
            row.top = profile.translation[Uniform(rng, 0, i - 1)].top;
        if (i > 0 && Uniform(rng, 0, 4) == 0)
            row.bottom = profile.translation[Uniform(rng, 0, i - 1)].bottom;
        profile.translation.push_back(row);
    }
    for (std::size_t m = 0; m < 4; ++m) {
        switch (Uniform(rng, 0, 4)) {
        case 0:
            profile.markers[m] = u"";
            break;
        case 1:
            profile.markers[m] = u"*";
            break;
        case 2:
            profile.markers[m] = u"**";
            break;
        case 3:
            profile.markers[m] = m % 2 == 0 ? u"[" : u"]";
            break;
        default:
            profile.markers[m] = RandomString(rng, 2, alphabet);
            break;
        }
    }
    const std::size_t texts = Uniform(rng, 0, 2) == 0 ? Uniform(rng, 1, 3) : 0;
    for (std::size_t i = 0; i < texts; ++i) {
        profile.ignoreText.push_back({RandomString(rng, 3, alphabet), static_cast<std::uint32_t>(Uniform(rng, 0, 3))});
    }
    return profile;
}

void AddRandomContextRows(std::mt19937& rng, core::Profile& profile) {
    const std::size_t rows = Uniform(rng, 1, 4);
    for (std::size_t i = 0; i < rows; ++i) {
        core::ContextRow row;
        row.after = Uniform(rng, 0, 1) == 0 ? core::ContextRow::After::OneOf : core::ContextRow::After::NoneOf;
        row.characters = RandomString(rng, 3, kRandomAlphabet);
        row.pair = {RandomString(rng, 2, kRandomAlphabet), RandomString(rng, 3, kRandomAlphabet),
                    static_cast<std::uint32_t>(Uniform(rng, 0, 3))};
        // Often the key of a plain row, so the two kinds compete for the same text.
        if (!profile.translation.empty() && Uniform(rng, 0, 1) == 0) {
            const auto& plain = profile.translation[Uniform(rng, 0, profile.translation.size() - 1)];
            row.pair.top = plain.top;
            row.pair.bottom = plain.bottom + u"!";
        }
        profile.contextRows.push_back(row);
    }
}

std::u16string RandomText(std::mt19937& rng, const core::Profile& profile, std::size_t maxLength,
                          std::u16string_view alphabet) {
    std::u16string pool(alphabet);
    pool += u"xyz \n";
    for (const auto& row : profile.translation)
        pool += row.top + row.bottom;
    std::u16string text;
    const std::size_t length = Uniform(rng, 0, maxLength);
    while (text.size() < length) {
        switch (Uniform(rng, 0, 9)) {
        case 0:
            text += profile.markers[Uniform(rng, 0, 3)];
            break;
        case 1:
            if (!profile.ignoreText.empty())
                text += profile.ignoreText[Uniform(rng, 0, profile.ignoreText.size() - 1)].text;
            break;
        case 2:
            if (!profile.translation.empty()) {
                const auto& row = profile.translation[Uniform(rng, 0, profile.translation.size() - 1)];
                text += Uniform(rng, 0, 1) == 0 ? row.top : row.bottom;
            }
            break;
        default:
            text.push_back(pool[Uniform(rng, 0, pool.size() - 1)]);
            break;
        }
    }
    return text;
}

} // namespace zelvano::testing
