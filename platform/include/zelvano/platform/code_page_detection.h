// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which code page a piece of 8-bit text is in, for text that is not UTF-8: CP1251, KOI8-R,
// KOI8-U, CP866 and ISO-8859-5 for Cyrillic, CP1252 for Latin text, or the user's own legacy
// code page. The guess comes from uchardet (Debian's libuchardet), checked and narrowed to the
// code pages Zelvano writes back; where the text is too short to tell, or the guess does not
// hold up, the user's code page stays the answer.

#include <memory>
#include <string>
#include <string_view>

namespace zelvano::platform {

struct CodePageGuess {
    std::string codePage;  // an iconv name
    bool detected = false; // false: `fallback` was kept
    std::string why;       // how it was decided, in a few words
};

// The least number of bytes above 0x7F that a guess is made from; with fewer the fallback
// is kept.
inline constexpr std::size_t kMinDetectionBytes = 8;

class CodePageDetector {
public:
    CodePageDetector();
    ~CodePageDetector();
    CodePageDetector(const CodePageDetector&) = delete;
    CodePageDetector& operator=(const CodePageDetector&) = delete;

    // The code page of `text` (8-bit text, not valid UTF-8: UTF-8 is decided before), or
    // `fallback` (the user's code page) when it cannot be told.
    CodePageGuess Detect(std::string_view text, const std::string& fallback);

    // What uchardet alone answers, as it names it (empty when it answers nothing).
    std::string RawGuess(std::string_view text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether `text`, decoded in `codePage`, reads as Cyrillic: its 8-bit bytes are Cyrillic
// letters or the punctuation Cyrillic text uses, and hardly a word mixes Cyrillic and Latin
// letters, as Latin text read in a Cyrillic code page does ("GrьЯe" for "Grüße").
bool ReadsAsCyrillic(std::string_view text, const std::string& codePage);

enum class Utf16Order { None, LittleEndian, BigEndian };

// Whether `start`, which has no byte-order mark, is UTF-16 text, and in which byte order: an
// even number of bytes whose every other byte (the high byte of each unit) takes only a few
// values, 0 among them for spaces and punctuation, and which decodes to text (pairs of
// surrogates, no NUL, no control character but tab and line ends).
Utf16Order Utf16WithoutMark(std::string_view start);

} // namespace zelvano::platform
