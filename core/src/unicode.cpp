// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/unicode.h"

#include "utf8_rules.h"

#include <cstdint>

namespace zelvano::core {
namespace {

using detail::IsHighSurrogate;
using detail::IsLowSurrogate;
using detail::kReplacement;
using detail::SecondByteValid;
using detail::SequenceLength;

void AppendUtf16(char32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

} // namespace

void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::optional<std::size_t> FindInvalidUtf8(std::string_view s) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs dominate most text: skip eight bytes at a time while they last.
        while (i + 8 <= n) {
            std::uint64_t word;
            __builtin_memcpy(&word, bytes + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char lead = bytes[i];
        const int len = SequenceLength(lead);
        if (len == 0)
            return i;
        if (len == 1) {
            ++i;
            continue;
        }
        if (i + 1 >= n || !SecondByteValid(lead, bytes[i + 1]))
            return i;
        for (int k = 2; k < len; ++k) {
            if (i + static_cast<std::size_t>(k) >= n || (bytes[i + static_cast<std::size_t>(k)] & 0xC0) != 0x80) {
                return i;
            }
        }
        i += static_cast<std::size_t>(len);
    }
    return std::nullopt;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = bytes[i];
        const int len = SequenceLength(lead);
        if (len == 1) {
            out.push_back(lead);
            ++i;
            continue;
        }
        bool valid = len != 0 && i + static_cast<std::size_t>(len) <= n && SecondByteValid(lead, bytes[i + 1]);
        for (int k = 2; valid && k < len; ++k) {
            valid = (bytes[i + static_cast<std::size_t>(k)] & 0xC0) == 0x80;
        }
        if (!valid) {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        char32_t cp = lead & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            cp = (cp << 6) | (bytes[i + static_cast<std::size_t>(k)] & 0x3Fu);
        }
        AppendUtf16(cp, out);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::string Utf16Bytes(std::u16string_view utf16, bool bigEndian) {
    std::string out;
    out.reserve(utf16.size() * 2);
    for (const char16_t c : utf16) {
        const auto high = static_cast<char>(c >> 8);
        const auto low = static_cast<char>(c & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    Utf8StreamEncoder encoder;
    encoder.Feed(s, out);
    encoder.Finish(out);
    return out;
}

} // namespace zelvano::core
