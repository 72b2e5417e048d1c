#pragma once
// The byte forms of text the tool reads and writes: UTF-8, or UTF-16LE behind FF FE.

#include "zelvano/core/unicode.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvano::cli {

enum class TextForm { Utf8, Utf16Le };

inline constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

inline TextForm DetectTextForm(std::string_view firstBytes) {
    return firstBytes.starts_with(kUtf16LeMark) ? TextForm::Utf16Le : TextForm::Utf8;
}

// Decodes a byte stream of one form; the FF FE mark of UTF-16LE is not part of the text.
class TextDecoder {
public:
    explicit TextDecoder(TextForm form) : form_(form) {}

    // False on invalid input; Error() then says what and where.
    bool Feed(std::string_view bytes, std::u16string& out);
    bool Finish();
    const std::string& Error() const { return error_; }

private:
    TextForm form_;
    Utf8StreamDecoder utf8_;
    std::uint64_t offset_ = 0;
    bool markSkipped_ = false;
    bool haveOddByte_ = false;
    unsigned char oddByte_ = 0;
    std::string error_;
};

// Encodes text back into the form it was read in.
class TextEncoder {
public:
    explicit TextEncoder(TextForm form) : form_(form) {}

    void Feed(std::u16string_view text, std::string& out);
    void Finish(std::string& out);

private:
    TextForm form_;
    Utf8StreamEncoder utf8_;
    bool markWritten_ = false;
};

} // namespace zelvano::cli
