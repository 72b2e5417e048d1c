#pragma once
// The byte forms of text the tool reads and writes: UTF-8, or UTF-16LE behind FF FE.
// Both sides write through raw pointers into buffers the caller reuses, so no byte is
// written twice.

#include "zelvano/core/unicode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvano::cli {

enum class TextForm { Utf8, Utf16Le };

inline constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

inline TextForm DetectTextForm(std::string_view firstBytes) {
    return firstBytes.starts_with(kUtf16LeMark) ? TextForm::Utf16Le : TextForm::Utf8;
}

// Whether the first bytes of an input are enough to tell its form.
inline bool DecidesTextForm(std::string_view firstBytes) {
    return firstBytes.size() >= kUtf16LeMark.size() || (!firstBytes.empty() && firstBytes[0] != kUtf16LeMark[0]);
}

// Decodes a byte stream of one form; the FF FE mark of UTF-16LE is not part of the text.
class TextDecoder {
public:
    // With `replaceInvalid`, invalid input becomes U+FFFD and decoding goes on.
    TextDecoder(TextForm form, bool replaceInvalid) : form_(form), replace_(replaceInvalid), utf8_(replaceInvalid) {}

    // Code units `out` must have room for when `bytes` bytes are fed or the input finishes.
    static constexpr std::size_t Room(std::size_t bytes) { return Utf8StreamDecoder::DecodeRoom(bytes); }

    // Decodes `bytes` through `out`, leaving it past what was written. On invalid input
    // it writes the text before it, returns false, and Error() says what and where.
    bool Feed(std::string_view bytes, char16_t*& out);
    // The input has ended: false when it ended inside a character.
    bool Finish(char16_t*& out);
    const std::string& Error() const { return error_; }
    // Invalid sequences replaced by U+FFFD so far.
    std::uint64_t Replaced() const { return form_ == TextForm::Utf8 ? utf8_.Replaced() : replaced_; }

private:
    TextForm form_;
    bool replace_;
    Utf8StreamDecoder utf8_;
    std::uint64_t offset_ = 0;
    std::uint64_t replaced_ = 0;
    bool haveOddByte_ = false;
    unsigned char oddByte_ = 0;
    std::string error_;
};

// Encodes text back into the form it was read in.
class TextEncoder {
public:
    explicit TextEncoder(TextForm form) : form_(form) {}

    // Bytes `out` must have room for when `units` code units are fed or the text finishes.
    static constexpr std::size_t Room(std::size_t units) {
        return Utf8StreamEncoder::EncodeRoom(units) + kUtf16LeMark.size();
    }

    void Feed(std::u16string_view text, char*& out);
    void Finish(char*& out);

private:
    void WriteMark(char*& out);

    TextForm form_;
    Utf8StreamEncoder utf8_;
    bool markWritten_ = false;
};

} // namespace zelvano::cli
