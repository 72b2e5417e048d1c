#pragma once
// UTF-8 <-> UTF-16 conversion for the edges of the core: names and language strings
// are UTF-8, conversion text is UTF-16 code units.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano {

// Decodes valid UTF-8; each invalid byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Encodes UTF-16; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Byte offset of the first byte that does not start or continue a valid UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF are invalid), or nothing.
std::optional<std::size_t> FindInvalidUtf8(std::string_view utf8);

// Incremental UTF-8 decoder: a sequence may be split between two chunks.
class Utf8StreamDecoder {
public:
    // Appends the decoded text of `bytes` to `out`. Returns false on the first invalid
    // byte; ErrorOffset() then gives its offset counted from the first byte ever fed.
    bool Feed(std::string_view bytes, std::u16string& out);
    // Returns false when the input ended inside a sequence.
    bool Finish();
    std::uint64_t ErrorOffset() const { return errorOffset_; }

private:
    char32_t partial_ = 0;
    int needed_ = 0;
    int seen_ = 0;
    unsigned char first_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t sequenceStart_ = 0;
    std::uint64_t errorOffset_ = 0;
};

// Incremental UTF-16 to UTF-8 encoder: a surrogate pair may be split between two chunks.
class Utf8StreamEncoder {
public:
    void Feed(std::u16string_view text, std::string& out);
    void Finish(std::string& out);

private:
    char16_t pendingHigh_ = 0;
};

void AppendUtf8(char32_t codePoint, std::string& out);

} // namespace zelvano
