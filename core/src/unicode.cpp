#include "zelvano/core/unicode.h"

namespace zelvano {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf16(char32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Length of the sequence a lead byte starts, or 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The second byte of a sequence has a narrower range after some lead bytes; this rules
// out overlong forms, surrogates and values above U+10FFFF.
bool SecondByteValid(unsigned char lead, unsigned char second) {
    switch (lead) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return second >= 0x80 && second <= 0xBF;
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

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    Utf8StreamEncoder encoder;
    encoder.Feed(s, out);
    encoder.Finish(out);
    return out;
}

bool Utf8StreamDecoder::Feed(std::string_view chunk, std::u16string& out) {
    // Every byte yields at most one code unit (a four-byte sequence yields two), so the
    // output is sized once and written through a pointer.
    const std::size_t start = out.size();
    out.resize(start + chunk.size() + 1);
    char16_t* d = out.data() + start;
    const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data());
    const std::size_t n = chunk.size();
    bool ok = true;
    std::size_t i = 0;
    for (; i < n; ++i) {
        // Whole one- to three-byte sequences that lie inside the chunk are decoded at once;
        // the byte-by-byte state machine below handles the rest and every error.
        while (needed_ == 0 && i + 3 < n) {
            const unsigned char lead = bytes[i];
            if (lead < 0x80) {
                *d++ = lead;
                ++i;
            } else if (lead >= 0xC2 && lead <= 0xDF && (bytes[i + 1] & 0xC0) == 0x80) {
                *d++ = static_cast<char16_t>(((lead & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu));
                i += 2;
            } else if ((lead & 0xF0) == 0xE0 && SecondByteValid(lead, bytes[i + 1]) && (bytes[i + 2] & 0xC0) == 0x80) {
                *d++ = static_cast<char16_t>(((lead & 0x0Fu) << 12) | ((bytes[i + 1] & 0x3Fu) << 6) |
                                             (bytes[i + 2] & 0x3Fu));
                i += 3;
            } else {
                break;
            }
        }
        if (i >= n)
            break;
        const unsigned char b = bytes[i];
        if (needed_ == 0) {
            if (b < 0x80) {
                *d++ = b;
                continue;
            }
            const int len = SequenceLength(b);
            if (len == 0) {
                errorOffset_ = consumed_ + i;
                ok = false;
                break;
            }
            first_ = b;
            partial_ = b & (0x7F >> len);
            needed_ = len;
            seen_ = 1;
            sequenceStart_ = consumed_ + i;
            continue;
        }
        const bool valid = seen_ == 1 ? SecondByteValid(first_, b) : (b & 0xC0) == 0x80;
        if (!valid) {
            errorOffset_ = sequenceStart_;
            ok = false;
            break;
        }
        partial_ = (partial_ << 6) | (b & 0x3Fu);
        if (++seen_ == needed_) {
            if (partial_ < 0x10000) {
                *d++ = static_cast<char16_t>(partial_);
            } else {
                const char32_t v = partial_ - 0x10000;
                *d++ = static_cast<char16_t>(0xD800 + (v >> 10));
                *d++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
            }
            needed_ = 0;
        }
    }
    consumed_ += i;
    out.resize(static_cast<std::size_t>(d - out.data()));
    return ok;
}

bool Utf8StreamDecoder::Finish() {
    if (needed_ != 0) {
        errorOffset_ = sequenceStart_;
        return false;
    }
    return true;
}

void Utf8StreamEncoder::Feed(std::u16string_view text, std::string& out) {
    // At most three bytes per code unit (a pending high surrogate adds three more).
    const std::size_t start = out.size();
    out.resize(start + 3 * text.size() + 3);
    auto* d = reinterpret_cast<unsigned char*>(out.data() + start);
    const auto put = [&d](char32_t cp) {
        if (cp < 0x80) {
            *d++ = static_cast<unsigned char>(cp);
        } else if (cp < 0x800) {
            *d++ = static_cast<unsigned char>(0xC0 | (cp >> 6));
            *d++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *d++ = static_cast<unsigned char>(0xE0 | (cp >> 12));
            *d++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            *d++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
            *d++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        }
    };
    for (const char16_t unit : text) {
        const char32_t c = unit;
        if (pendingHigh_ != 0) {
            if (IsLowSurrogate(c)) {
                put(0x10000 + ((static_cast<char32_t>(pendingHigh_) - 0xD800) << 10) + (c - 0xDC00));
                pendingHigh_ = 0;
                continue;
            }
            put(kReplacement);
            pendingHigh_ = 0;
        }
        if (IsHighSurrogate(c)) {
            pendingHigh_ = unit;
        } else if (IsLowSurrogate(c)) {
            put(kReplacement);
        } else {
            put(c);
        }
    }
    out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(d) - out.data()));
}

void Utf8StreamEncoder::Finish(std::string& out) {
    if (pendingHigh_ != 0) {
        AppendUtf8(kReplacement, out);
        pendingHigh_ = 0;
    }
}

} // namespace zelvano
