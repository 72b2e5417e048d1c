#include "text_codec.h"

namespace zelvano::cli {

bool TextDecoder::Feed(std::string_view bytes, std::u16string& out) {
    if (form_ == TextForm::Utf8) {
        if (utf8_.Feed(bytes, out))
            return true;
        error_ = "invalid UTF-8 at byte offset " + std::to_string(utf8_.ErrorOffset());
        return false;
    }
    if (!markSkipped_) {
        // The mark is two bytes; a chunk of one byte leaves the second for the next chunk.
        while (!bytes.empty() && offset_ < kUtf16LeMark.size()) {
            bytes.remove_prefix(1);
            ++offset_;
        }
        if (offset_ < kUtf16LeMark.size())
            return true;
        markSkipped_ = true;
    }
    offset_ += bytes.size();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    if (haveOddByte_ && !bytes.empty()) {
        out.push_back(static_cast<char16_t>(oddByte_ | (data[0] << 8)));
        haveOddByte_ = false;
        i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    if (i < bytes.size()) {
        haveOddByte_ = true;
        oddByte_ = data[i];
    }
    return true;
}

bool TextDecoder::Finish() {
    if (form_ == TextForm::Utf8) {
        if (utf8_.Finish())
            return true;
        error_ = "invalid UTF-8 at byte offset " + std::to_string(utf8_.ErrorOffset()) + " (truncated sequence)";
        return false;
    }
    if (haveOddByte_) {
        error_ = "truncated UTF-16 at byte offset " + std::to_string(offset_ - 1);
        return false;
    }
    return true;
}

void TextEncoder::Feed(std::u16string_view text, std::string& out) {
    if (form_ == TextForm::Utf8) {
        utf8_.Feed(text, out);
        return;
    }
    if (!markWritten_) {
        out.append(kUtf16LeMark);
        markWritten_ = true;
    }
    const std::size_t at = out.size();
    out.resize(at + 2 * text.size());
    char* p = out.data() + at;
    for (const char16_t unit : text) {
        *p++ = static_cast<char>(unit & 0xFF);
        *p++ = static_cast<char>(unit >> 8);
    }
}

void TextEncoder::Finish(std::string& out) {
    if (form_ == TextForm::Utf8) {
        utf8_.Finish(out);
    } else if (!markWritten_) {
        out.append(kUtf16LeMark);
        markWritten_ = true;
    }
}

} // namespace zelvano::cli
