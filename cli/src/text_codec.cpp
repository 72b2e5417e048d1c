#include "text_codec.h"

#include <bit>
#include <cstring>

namespace zelvano::cli {

bool TextDecoder::Feed(std::string_view bytes, char16_t*& out) {
    if (form_ == TextForm::Utf8) {
        if (utf8_.Decode(bytes, out))
            return true;
        error_ = "invalid UTF-8 at byte offset " + std::to_string(utf8_.ErrorOffset());
        return false;
    }
    // The mark is two bytes; a chunk of one byte leaves the second for the next chunk.
    while (!bytes.empty() && offset_ < kUtf16LeMark.size()) {
        bytes.remove_prefix(1);
        ++offset_;
    }
    if (bytes.empty())
        return true;
    offset_ += bytes.size();
    if (haveOddByte_) {
        const auto high = static_cast<unsigned char>(bytes[0]);
        *out++ = static_cast<char16_t>(oddByte_ | (high << 8));
        haveOddByte_ = false;
        bytes.remove_prefix(1);
    }
    const std::size_t units = bytes.size() / 2;
    // Little-endian bytes are the code units as they lie in memory on this machine.
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(out, bytes.data(), units * 2);
    out += units;
    if (bytes.size() % 2 != 0) {
        haveOddByte_ = true;
        oddByte_ = static_cast<unsigned char>(bytes.back());
    }
    return true;
}

bool TextDecoder::Finish(char16_t*& out) {
    if (form_ == TextForm::Utf8) {
        if (utf8_.Finish(out))
            return true;
        error_ = "invalid UTF-8 at byte offset " + std::to_string(utf8_.ErrorOffset()) + " (truncated sequence)";
        return false;
    }
    if (!haveOddByte_)
        return true;
    haveOddByte_ = false;
    if (replace_) {
        *out++ = u'\uFFFD';
        ++replaced_;
        return true;
    }
    error_ = "truncated UTF-16 at byte offset " + std::to_string(offset_ - 1);
    return false;
}

void TextEncoder::WriteMark(char*& out) {
    if (!markWritten_) {
        std::memcpy(out, kUtf16LeMark.data(), kUtf16LeMark.size());
        out += kUtf16LeMark.size();
        markWritten_ = true;
    }
}

void TextEncoder::Feed(std::u16string_view text, char*& out) {
    if (form_ == TextForm::Utf8) {
        utf8_.Encode(text, out);
        return;
    }
    WriteMark(out);
    std::memcpy(out, text.data(), text.size() * 2);
    out += text.size() * 2;
}

void TextEncoder::Finish(char*& out) {
    if (form_ == TextForm::Utf8) {
        std::string rest;
        utf8_.Finish(rest);
        std::memcpy(out, rest.data(), rest.size());
        out += rest.size();
    } else {
        WriteMark(out);
    }
}

} // namespace zelvano::cli
