// Utf8StreamDecoder: UTF-8 to UTF-16 in chunks, a sequence split between two chunks
// included; ASCII is decoded sixteen bytes at a time where SSE2 allows.
#include "zelvano/core/unicode.h"

#include "utf8_rules.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvano::core {

using detail::IsHighSurrogate;
using detail::IsLowSurrogate;
using detail::kReplacement;
using detail::SecondByteValid;
using detail::SequenceLength;

bool Utf8StreamDecoder::Feed(std::string_view chunk, std::u16string& out) {
    const std::size_t start = out.size();
    out.resize(start + DecodeRoom(chunk.size()));
    char16_t* d = out.data() + start;
    const bool ok = Decode(chunk, d);
    out.resize(static_cast<std::size_t>(d - out.data()));
    return ok;
}

namespace {

// Decodes the whole sequences that lie well inside [s, e): ASCII sixteen bytes at a time,
// and two- and three-byte sequences one at a time. Returns where it stopped: near the end,
// or at a byte the caller's byte-at-a-time decoder must look at (four-byte sequences,
// sequences split at the end, invalid bytes). Writes at most as many code units as it
// reads bytes, but may store up to sixteen units past what it reports.
const unsigned char* DecodeWholeSequences(const unsigned char* s, const unsigned char* const e, char16_t*& out) {
    char16_t* d = out;
    while (e - s >= 16) {
#if defined(__SSE2__)
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const int high = _mm_movemask_epi8(block);
        // Widening all sixteen bytes is cheaper than widening just the ASCII ones; the
        // units past the first non-ASCII byte are overwritten below.
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(block, zero));
        if (high == 0) {
            s += 16;
            d += 16;
            continue;
        }
        const int ascii = __builtin_ctz(static_cast<unsigned>(high));
#else
        std::uint64_t word0, word1;
        __builtin_memcpy(&word0, s, 8);
        __builtin_memcpy(&word1, s + 8, 8);
        int ascii = 0;
        if (((word0 | word1) & 0x8080808080808080ULL) == 0) {
            for (int k = 0; k < 16; ++k)
                d[k] = s[k];
            s += 16;
            d += 16;
            continue;
        }
        while (s[ascii] < 0x80) {
            d[ascii] = s[ascii];
            ++ascii;
        }
#endif
        s += ascii;
        d += ascii;
        // Non-ASCII text (Cyrillic, say) has single ASCII bytes between its words; they
        // are taken here, and a second one in a row goes back to the block loop.
        while (e - s >= 4) {
            const unsigned char lead = s[0];
            if (lead < 0x80) {
                *d++ = lead;
                ++s;
                if (s[0] < 0x80)
                    break;
            } else if (lead >= 0xC2 && lead <= 0xDF && (s[1] & 0xC0) == 0x80) {
                *d++ = static_cast<char16_t>(((lead & 0x1Fu) << 6) | (s[1] & 0x3Fu));
                s += 2;
            } else if ((lead & 0xF0) == 0xE0 && SecondByteValid(lead, s[1]) && (s[2] & 0xC0) == 0x80) {
                *d++ = static_cast<char16_t>(((lead & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu));
                s += 3;
            } else {
                out = d;
                return s;
            }
        }
    }
    out = d;
    return s;
}

} // namespace

bool Utf8StreamDecoder::Invalid(std::uint64_t offset, char16_t*& out) {
    if (!replace_) {
        errorOffset_ = offset;
        return false;
    }
    *out++ = static_cast<char16_t>(kReplacement);
    ++replaced_;
    return true;
}

bool Utf8StreamDecoder::Decode(std::string_view chunk, char16_t*& out) {
    // Every byte yields at most one code unit, except that the end of a sequence begun in
    // an earlier chunk may yield two, or a U+FFFD for it plus the byte itself: hence the
    // room of one unit per byte and two more.
    const auto* const begin = reinterpret_cast<const unsigned char*>(chunk.data());
    const auto* const e = begin + chunk.size();
    const auto* s = begin;
    char16_t* d = out;
    bool ok = true;
    while (s < e) {
        if (needed_ == 0) {
            s = DecodeWholeSequences(s, e, d);
            if (s == e)
                break;
        }
        const unsigned char b = *s;
        if (needed_ == 0) {
            if (b < 0x80) {
                *d++ = b;
                ++s;
                continue;
            }
            const int len = SequenceLength(b);
            if (len == 0) {
                if (!Invalid(consumed_ + static_cast<std::uint64_t>(s - begin), d)) {
                    ok = false;
                    break;
                }
                ++s;
                continue;
            }
            first_ = b;
            partial_ = b & (0x7F >> len);
            needed_ = len;
            seen_ = 1;
            sequenceStart_ = consumed_ + static_cast<std::uint64_t>(s - begin);
            ++s;
            continue;
        }
        const bool valid = seen_ == 1 ? SecondByteValid(first_, b) : (b & 0xC0) == 0x80;
        if (!valid) {
            // The sequence so far is one invalid subsequence; this byte starts afresh.
            needed_ = 0;
            if (!Invalid(sequenceStart_, d)) {
                ok = false;
                break;
            }
            continue;
        }
        ++s;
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
    consumed_ += static_cast<std::uint64_t>(s - begin);
    out = d;
    return ok;
}

bool Utf8StreamDecoder::Finish() {
    if (needed_ != 0) {
        errorOffset_ = sequenceStart_;
        return false;
    }
    return true;
}

bool Utf8StreamDecoder::Finish(char16_t*& out) {
    if (needed_ == 0)
        return true;
    needed_ = 0;
    return Invalid(sequenceStart_, out);
}

} // namespace zelvano::core
