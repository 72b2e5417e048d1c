// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/code_page_detection.h"

#include "zelvano/platform/legacy_codepage.h"

#include <algorithm>
#include <array>
#include <uchardet/uchardet.h>

namespace zelvano::platform {
namespace {

// uchardet reads no further than this; a longer file is told by its start.
constexpr std::size_t kSampleSize = std::size_t{64} << 10;

// uchardet's names of the code pages a guess may end in, with the names Zelvano uses.
struct KnownName {
    std::string_view detector;
    std::string_view codePage;
    bool cyrillic;
};

constexpr std::array<KnownName, 8> kKnownNames = {{
    {"WINDOWS-1251", "CP1251", true},
    // Mac Cyrillic differs from CP1251 in a few capitals and signs only; the file is far more
    // likely to come from Windows.
    {"MAC-CYRILLIC", "CP1251", true},
    {"KOI8-R", "KOI8-R", true},
    {"IBM866", "CP866", true},
    {"ISO-8859-5", "ISO-8859-5", true},
    // ISO-8859-1 and -15 text is CP1252 text for every letter they share; CP1252 is what
    // Windows wrote and reads 0x80-0x9F as the quotes and dashes such files hold.
    {"WINDOWS-1252", "CP1252", false},
    {"ISO-8859-1", "CP1252", false},
    {"ISO-8859-15", "CP1252", false},
}};

bool IsCyrillicLetter(char16_t c) {
    return c >= 0x0400 && c <= 0x04FF;
}

bool IsLatinLetter(char16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7);
}

// Signs that Cyrillic text in a legacy code page holds besides its letters.
bool IsCyrillicTextSign(char16_t c) {
    switch (c) {
    case 0x00A0: // no-break space
    case 0x00A7: // section sign
    case 0x00A9: // copyright
    case 0x00AB: // guillemets
    case 0x00BB:
    case 0x00B0: // degree
    case 0x00B7: // middle dot
    case 0x2013: // dashes
    case 0x2014:
    case 0x2018: // quotes
    case 0x2019:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2022: // bullet
    case 0x2026: // ellipsis
    case 0x2116: // numero
        return true;
    default:
        return false;
    }
}

// The KOI8-U letters (Ukrainian і, ї, є, ґ) sit where KOI8-R has box drawing.
bool HasKoi8uLetters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char ch) {
        switch (static_cast<unsigned char>(ch)) {
        case 0xA4:
        case 0xA6:
        case 0xA7:
        case 0xAD:
        case 0xB4:
        case 0xB6:
        case 0xB7:
        case 0xBD:
            return true;
        default:
            return false;
        }
    });
}

std::size_t CountHighBytes(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

} // namespace

struct CodePageDetector::Impl {
    uchardet_t detector = uchardet_new();
    ~Impl() { uchardet_delete(detector); }
};

CodePageDetector::CodePageDetector() : impl_(std::make_unique<Impl>()) {}
CodePageDetector::~CodePageDetector() = default;

std::string CodePageDetector::RawGuess(std::string_view text) {
    uchardet_reset(impl_->detector);
    text = text.substr(0, kSampleSize);
    if (uchardet_handle_data(impl_->detector, text.data(), text.size()) != 0)
        return {};
    uchardet_data_end(impl_->detector);
    const char* name = uchardet_get_charset(impl_->detector);
    return name != nullptr ? name : "";
}

CodePageGuess CodePageDetector::Detect(std::string_view text, const std::string& fallback) {
    const std::size_t high = CountHighBytes(text.substr(0, kSampleSize));
    if (high == 0)
        return {fallback, false, "plain ASCII"};
    if (high < kMinDetectionBytes)
        return {fallback, false, "too little 8-bit text to tell"};
    const std::string raw = RawGuess(text);
    const auto known = std::find_if(kKnownNames.begin(), kKnownNames.end(),
                                    [&](const KnownName& name) { return name.detector == raw; });
    if (known == kKnownNames.end()) {
        if (raw.empty())
            return {fallback, false, "no confident guess"};
        return {fallback, false, "guessed " + raw + ", which is not one of the code pages told apart"};
    }
    std::string codePage(known->codePage);
    if (known->cyrillic) {
        if (codePage == "KOI8-R" && HasKoi8uLetters(text))
            codePage = "KOI8-U";
        if (!ReadsAsCyrillic(text.substr(0, kSampleSize), codePage))
            return {fallback, false, "guessed " + codePage + ", but the text does not read as Cyrillic in it"};
    }
    return {codePage, true, "detected"};
}

bool ReadsAsCyrillic(std::string_view text, const std::string& codePage) {
    auto codec = LegacyCodec::Open(codePage);
    if (!codec)
        return false;
    const std::u16string decoded = codec->DecodeAll(text);
    std::size_t highCharacters = 0; // characters above ASCII
    std::size_t odd = 0;            // of those, neither Cyrillic letters nor its signs
    std::size_t cyrillicWords = 0;
    std::size_t mixedWords = 0;
    bool wordHasCyrillic = false;
    bool wordHasLatin = false;
    const auto endWord = [&] {
        if (wordHasCyrillic) {
            ++cyrillicWords;
            if (wordHasLatin)
                ++mixedWords;
        }
        wordHasCyrillic = wordHasLatin = false;
    };
    for (const char16_t c : decoded) {
        if (c >= 0x80) {
            ++highCharacters;
            if (!IsCyrillicLetter(c) && !IsCyrillicTextSign(c))
                ++odd;
        }
        if (IsCyrillicLetter(c)) {
            wordHasCyrillic = true;
        } else if (IsLatinLetter(c)) {
            wordHasLatin = true;
        } else if (c != '\'' && c != 0x2019) {
            endWord();
        }
    }
    endWord();
    // Cyrillic text holds a Latin name or abbreviation now and then, but in words of its own.
    return cyrillicWords > 0 && mixedWords * 10 <= cyrillicWords && odd * 10 <= highCharacters;
}

} // namespace zelvano::platform

namespace zelvano::platform {
namespace {

bool DecodesAsUtf16Text(std::string_view bytes, bool bigEndian) {
    const std::size_t high = bigEndian ? 0 : 1;
    std::array<std::size_t, 256> highBytes{};
    std::size_t units = 0;
    bool pendingHigh = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(bytes[i + high]);
        const unsigned unit = hi << 8 | static_cast<unsigned char>(bytes[i + 1 - high]);
        ++units;
        ++highBytes[hi];
        if (pendingHigh != (unit >= 0xDC00 && unit <= 0xDFFF))
            return false;
        pendingHigh = unit >= 0xD800 && unit <= 0xDBFF;
        if (unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r')
            return false;
    }
    const auto distinct = static_cast<std::size_t>(
        std::count_if(highBytes.begin(), highBytes.end(), [](std::size_t n) { return n > 0; }));
    // Text of one script keeps its units in one or two blocks of 256, beside ASCII's spaces
    // and punctuation.
    return units >= 2 && distinct <= 4 && highBytes[0] > 0;
}

} // namespace

Utf16Order Utf16WithoutMark(std::string_view start) {
    start = start.substr(0, kSampleSize);
    if (start.size() % 2 != 0 || start.size() < 4)
        return Utf16Order::None;
    const bool little = DecodesAsUtf16Text(start, false);
    const bool big = DecodesAsUtf16Text(start, true);
    if (little == big)
        return Utf16Order::None;
    return little ? Utf16Order::LittleEndian : Utf16Order::BigEndian;
}

} // namespace zelvano::platform
