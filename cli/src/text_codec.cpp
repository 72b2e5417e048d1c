// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zelvano::cli {
namespace {

// "utf-16le", "UTF16LE" and "utf_16_le" are one name to iconv.
std::string Folded(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (c == '-' || c == '_')
            continue;
        folded += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return folded;
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

char16_t Swapped(char16_t unit) {
    return static_cast<char16_t>((unit >> 8) | (unit << 8));
}

} // namespace

std::optional<InputEncoding> InputEncodingNamed(std::string_view name) {
    using Naming = InputEncoding::Naming;
    const std::string folded = Folded(name);
    if (folded == "UTF8")
        return InputEncoding{Naming::Utf8, {}};
    if (folded == "UTF16")
        return InputEncoding{Naming::Utf16, {}};
    if (folded == "UTF16LE")
        return InputEncoding{Naming::Utf16Le, {}};
    if (folded == "UTF16BE")
        return InputEncoding{Naming::Utf16Be, {}};
    if (name.empty() || !platform::LegacyCodec::Open(std::string(name)))
        return std::nullopt;
    return InputEncoding{Naming::Legacy, std::string(name)};
}

std::optional<TextKind> DecideTextKind(const InputEncoding& encoding, std::string_view first, bool ended) {
    using Naming = InputEncoding::Naming;
    const bool le = first.starts_with(kUtf16LeMark);
    const bool be = first.starts_with(kUtf16BeMark);
    switch (encoding.naming) {
    case Naming::Utf8:
        return TextKind{TextForm::Utf8, false};
    case Naming::Legacy:
        return TextKind{TextForm::Legacy, false};
    default:
        break;
    }
    // The rest look at the first two bytes for a mark.
    if (first.size() < 2 && !ended) {
        // A first byte that cannot begin a mark already tells the default form.
        const bool couldBeMark = first.empty() || first[0] == kUtf16LeMark[0] || first[0] == kUtf16BeMark[0];
        if (encoding.naming != Naming::ByMark || couldBeMark)
            return std::nullopt;
    }
    switch (encoding.naming) {
    case Naming::Utf16Le:
        return TextKind{TextForm::Utf16Le, le};
    case Naming::Utf16Be:
        return TextKind{TextForm::Utf16Be, be};
    case Naming::Utf16:
        return le ? TextKind{TextForm::Utf16Le, true} : TextKind{TextForm::Utf16Be, be};
    default:
        if (le)
            return TextKind{TextForm::Utf16Le, true};
        if (be)
            return TextKind{TextForm::Utf16Be, true};
        return TextKind{TextForm::Utf8, false};
    }
}

TextDecoder::TextDecoder(TextKind kind, bool replaceInvalid, const std::string& legacyName)
    : kind_(kind), replace_(replaceInvalid), utf8_(replaceInvalid) {
    if (kind.form == TextForm::Legacy)
        legacy_ = platform::LegacyCodec::Open(legacyName);
}

bool TextDecoder::Invalid(std::uint64_t at, bool truncated, char16_t*& out) {
    if (replace_) {
        *out++ = u'\uFFFD';
        ++replaced_;
        return true;
    }
    error_ = truncated ? "truncated UTF-16 at byte offset " + std::to_string(at)
                       : "invalid UTF-16 at byte offset " + std::to_string(at) + " (lone surrogate)";
    return false;
}

bool TextDecoder::PutUtf16Unit(char16_t unit, std::uint64_t at, char16_t*& out) {
    if (haveHigh_) {
        haveHigh_ = false;
        if (IsLowSurrogate(unit)) {
            *out++ = high_;
            *out++ = unit;
            return true;
        }
        if (!Invalid(highAt_, false, out))
            return false;
    }
    if (IsHighSurrogate(unit)) {
        haveHigh_ = true;
        high_ = unit;
        highAt_ = at;
        return true;
    }
    if (IsLowSurrogate(unit))
        return Invalid(at, false, out);
    *out++ = unit;
    return true;
}

bool TextDecoder::FeedUtf16(std::string_view bytes, char16_t*& out) {
    // The mark is two bytes; a chunk of one byte leaves the second for the next chunk.
    const std::uint64_t markSize = kind_.mark ? kUtf16LeMark.size() : 0;
    while (!bytes.empty() && offset_ < markSize) {
        bytes.remove_prefix(1);
        ++offset_;
    }
    const bool swap = (kind_.form == TextForm::Utf16Be) == (std::endian::native == std::endian::little);
    if (haveOddByte_ && !bytes.empty()) {
        const auto second = static_cast<unsigned char>(bytes[0]);
        const auto unit = static_cast<char16_t>(oddByte_ | (second << 8));
        haveOddByte_ = false;
        bytes.remove_prefix(1);
        ++offset_;
        if (!PutUtf16Unit(swap ? Swapped(unit) : unit, offset_ - 2, out))
            return false;
    }
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        char16_t unit;
        std::memcpy(&unit, bytes.data() + 2 * i, 2);
        if (!PutUtf16Unit(swap ? Swapped(unit) : unit, offset_, out))
            return false;
        offset_ += 2;
    }
    if (bytes.size() % 2 != 0) {
        haveOddByte_ = true;
        oddByte_ = static_cast<unsigned char>(bytes.back());
        ++offset_;
    }
    return true;
}

bool TextDecoder::Feed(std::string_view bytes, char16_t*& out) {
    switch (kind_.form) {
    case TextForm::Utf8:
        if (utf8_.Decode(bytes, out))
            return true;
        error_ = "invalid UTF-8 at byte offset " + std::to_string(utf8_.ErrorOffset());
        return false;
    case TextForm::Legacy:
        legacyText_.clear();
        legacy_->Decode(bytes, legacyText_);
        out = std::copy(legacyText_.begin(), legacyText_.end(), out);
        return true;
    default:
        return FeedUtf16(bytes, out);
    }
}

bool TextDecoder::Finish(char16_t*& out) {
    switch (kind_.form) {
    case TextForm::Utf8:
        if (utf8_.Finish(out))
            return true;
        error_ = "invalid UTF-8 at byte offset " + std::to_string(utf8_.ErrorOffset()) + " (truncated sequence)";
        return false;
    case TextForm::Legacy:
        legacyText_.clear();
        legacy_->FinishDecode(legacyText_);
        out = std::copy(legacyText_.begin(), legacyText_.end(), out);
        return true;
    default:
        break;
    }
    if (haveHigh_) {
        haveHigh_ = false;
        if (!Invalid(highAt_, false, out))
            return false;
    }
    if (!haveOddByte_)
        return true;
    haveOddByte_ = false;
    return Invalid(offset_ - 1, true, out);
}

void TextEncoder::WriteMark(char*& out) {
    if (!markWritten_ && kind_.mark) {
        const std::string_view mark = kind_.form == TextForm::Utf16Be ? kUtf16BeMark : kUtf16LeMark;
        std::memcpy(out, mark.data(), mark.size());
        out += mark.size();
    }
    markWritten_ = true;
}

void TextEncoder::Feed(std::u16string_view text, char*& out) {
    if (kind_.form == TextForm::Utf8 || kind_.form == TextForm::Legacy) {
        utf8_.Encode(text, out);
        return;
    }
    WriteMark(out);
    if ((kind_.form == TextForm::Utf16Be) == (std::endian::native == std::endian::big)) {
        std::memcpy(out, text.data(), text.size() * 2);
        out += text.size() * 2;
        return;
    }
    for (const char16_t unit : text) {
        const char16_t swapped = Swapped(unit);
        std::memcpy(out, &swapped, 2);
        out += 2;
    }
}

void TextEncoder::Finish(char*& out) {
    if (kind_.form == TextForm::Utf8 || kind_.form == TextForm::Legacy) {
        std::string rest;
        utf8_.Finish(rest);
        std::memcpy(out, rest.data(), rest.size());
        out += rest.size();
    } else {
        WriteMark(out);
    }
}

} // namespace zelvano::cli
