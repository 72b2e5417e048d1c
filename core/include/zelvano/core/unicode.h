// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 <-> UTF-16 conversion for the edges of the core: names and language strings
// are UTF-8, conversion text is UTF-16 code units.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano::core {

// Decodes valid UTF-8; each invalid byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Encodes UTF-16; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// The code units of `utf16` as bytes, low byte first or high byte first, without a byte
// order mark.
std::string Utf16Bytes(std::u16string_view utf16, bool bigEndian);

// Byte offset of the first byte that does not start or continue a valid UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF are invalid), or nothing.
std::optional<std::size_t> FindInvalidUtf8(std::string_view utf8);

// Incremental UTF-8 decoder: a sequence may be split between two chunks.
class Utf8StreamDecoder {
public:
    Utf8StreamDecoder() = default;
    // With `replaceInvalid`, each maximal invalid subsequence (an invalid byte, or the start
    // of a sequence cut short) becomes one U+FFFD and decoding goes on.
    explicit Utf8StreamDecoder(bool replaceInvalid) : replace_(replaceInvalid) {}

    // Appends the decoded text of `bytes` to `out`. Returns false on the first invalid
    // byte; ErrorOffset() then gives its offset counted from the first byte ever fed.
    bool Feed(std::string_view bytes, std::u16string& out);
    // As Feed, writing through `out`, which must have room for DecodeRoom(bytes.size())
    // code units, and leaving it past what was written.
    bool Decode(std::string_view bytes, char16_t*& out);
    static constexpr std::size_t DecodeRoom(std::size_t bytes) { return bytes + 2; }
    // Returns false when the input ended inside a sequence.
    bool Finish();
    // As Finish; when replacing, an unfinished sequence becomes U+FFFD written through
    // `out` (room for one code unit).
    bool Finish(char16_t*& out);
    std::uint64_t ErrorOffset() const { return errorOffset_; }
    // How many U+FFFD were written for invalid input.
    std::uint64_t Replaced() const { return replaced_; }

private:
    bool Invalid(std::uint64_t offset, char16_t*& out);

    bool replace_ = false;
    char32_t partial_ = 0;
    int needed_ = 0;
    int seen_ = 0;
    unsigned char first_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t sequenceStart_ = 0;
    std::uint64_t errorOffset_ = 0;
    std::uint64_t replaced_ = 0;
};

// Incremental UTF-16 to UTF-8 encoder: a surrogate pair may be split between two chunks.
class Utf8StreamEncoder {
public:
    // The block code Encode takes: the fastest this processor runs, or the one every
    // x86-64 processor has (so tests reach it on any machine). Both write the same bytes.
    enum class Blocks { Best, Baseline };
    Utf8StreamEncoder() : Utf8StreamEncoder(Blocks::Best) {}
    explicit Utf8StreamEncoder(Blocks blocks);

    void Feed(std::u16string_view text, std::string& out);
    // As Feed, writing through `out`, which must have room for EncodeRoom(text.size())
    // bytes, and leaving it past what was written.
    void Encode(std::u16string_view text, char*& out);
    static constexpr std::size_t EncodeRoom(std::size_t units) { return 3 * units + 3; }
    void Finish(std::string& out);

private:
    char16_t pendingHigh_ = 0;
    bool ssse3_ = false;
};

void AppendUtf8(char32_t codePoint, std::string& out);

} // namespace zelvano::core
