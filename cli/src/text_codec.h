// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The byte forms of text the tool reads and writes: UTF-8, UTF-16 in either byte order
// (with or without a byte-order mark), or any encoding iconv knows, read into UTF-16.
// Both sides write through raw pointers into buffers the caller reuses, so no byte is
// written twice.

#include "zelvano/core/unicode.h"
#include "zelvano/platform/legacy_codepage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano::cli {

enum class TextForm { Utf8, Utf16Le, Utf16Be, Legacy };

inline constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// How the input's encoding is known: from its first bytes (UTF-8, or UTF-16 behind a
// byte-order mark), or from the name the user gave.
struct InputEncoding {
    enum class Naming { ByMark, Utf8, Utf16, Utf16Le, Utf16Be, Legacy };
    Naming naming = Naming::ByMark;
    std::string legacyName; // iconv's name, for Legacy
};

// The encoding an iconv name stands for; nothing when iconv does not know the name.
// "UTF-16" without a byte order is told by its mark, big-endian without one, as iconv
// reads it.
std::optional<InputEncoding> InputEncodingNamed(std::string_view name);

// The form of one input, once its first bytes are known.
struct TextKind {
    TextForm form = TextForm::Utf8;
    bool mark = false; // a UTF-16 byte-order mark leads the input (and the output)
};

// The form of an input, or nothing while its first bytes cannot tell yet (`ended`: they
// are all there is).
std::optional<TextKind> DecideTextKind(const InputEncoding& encoding, std::string_view firstBytes, bool ended);

// Decodes a byte stream of one form; a UTF-16 byte-order mark is not part of the text.
class TextDecoder {
public:
    // With `replaceInvalid`, invalid input becomes U+FFFD and decoding goes on.
    TextDecoder(TextKind kind, bool replaceInvalid, const std::string& legacyName);

    // Code units `out` must have room for when `bytes` bytes are fed or the input finishes.
    // No form gives more than one code unit a byte, beyond what an earlier piece held back.
    static constexpr std::size_t Room(std::size_t bytes) { return core::Utf8StreamDecoder::DecodeRoom(bytes) + 2; }

    // Decodes `bytes` through `out`, leaving it past what was written. On invalid input
    // it writes the text before it, returns false, and Error() says what and where.
    bool Feed(std::string_view bytes, char16_t*& out);
    // The input has ended: false when it ended inside a character.
    bool Finish(char16_t*& out);
    const std::string& Error() const { return error_; }
    // Invalid sequences replaced by U+FFFD so far.
    std::uint64_t Replaced() const { return kind_.form == TextForm::Utf8 ? utf8_.Replaced() : replaced_; }

private:
    bool FeedUtf16(std::string_view bytes, char16_t*& out);
    bool PutUtf16Unit(char16_t unit, std::uint64_t at, char16_t*& out);
    bool Invalid(std::uint64_t at, bool truncated, char16_t*& out);

    TextKind kind_;
    bool replace_;
    core::Utf8StreamDecoder utf8_;
    std::optional<platform::LegacyCodec> legacy_;
    std::u16string legacyText_;
    std::uint64_t offset_ = 0; // bytes of UTF-16 input taken so far, the mark included
    std::uint64_t replaced_ = 0;
    bool haveOddByte_ = false;
    unsigned char oddByte_ = 0;
    // A high surrogate waits for the unit after it: only a low one makes it a character.
    bool haveHigh_ = false;
    char16_t high_ = 0;
    std::uint64_t highAt_ = 0;
    std::string error_;
};

// Encodes text into the form the input had: UTF-16 stays UTF-16 in its byte order, with
// its mark when it had one; everything else is written as UTF-8.
class TextEncoder {
public:
    explicit TextEncoder(TextKind kind) : kind_(kind) {}

    // Bytes `out` must have room for when `units` code units are fed or the text finishes.
    static constexpr std::size_t Room(std::size_t units) {
        return core::Utf8StreamEncoder::EncodeRoom(units) + kUtf16LeMark.size();
    }

    void Feed(std::u16string_view text, char*& out);
    void Finish(char*& out);

private:
    void WriteMark(char*& out);

    TextKind kind_;
    core::Utf8StreamEncoder utf8_;
    bool markWritten_ = false;
};

} // namespace zelvano::cli
