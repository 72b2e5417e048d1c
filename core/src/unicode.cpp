// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/unicode.h"

#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#define ZELVANO_SSSE3_BLOCKS 1
#endif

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

void Utf8StreamEncoder::Feed(std::u16string_view text, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + EncodeRoom(text.size()));
    char* d = out.data() + start;
    Encode(text, d);
    out.resize(static_cast<std::size_t>(d - out.data()));
}

namespace {

#if defined(__SSE2__)
// The bytes of eight units below U+0800, two for each: a unit's byte, or its lead and
// trail bytes in that order.
__m128i TwoByteForms(__m128i v, __m128i ascii) {
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
    const __m128i trail = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3F)), 8),
                                       _mm_set1_epi16(static_cast<short>(0x8000)));
    return _mm_or_si128(_mm_and_si128(ascii, v), _mm_andnot_si128(ascii, _mm_or_si128(lead, trail)));
}

// True when one of the eight units needs three bytes or is a surrogate.
bool AnyAbove7FF(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800))),
                                             _mm_setzero_si128())) != 0xFFFF;
}
#endif

#if defined(ZELVANO_SSSE3_BLOCKS)
// For each set of two-byte units among eight (bit k for unit k), the shuffle that packs
// their forms from TwoByteForms into UTF-8, and how many bytes that gives.
struct PackTable {
    std::array<std::array<std::uint8_t, 16>, 256> shuffle{};
    std::array<std::uint8_t, 256> length{};
};

constexpr PackTable MakePackTable() {
    PackTable t;
    for (unsigned wide = 0; wide < 256; ++wide) {
        unsigned at = 0;
        for (unsigned k = 0; k < 8; ++k) {
            t.shuffle[wide][at++] = static_cast<std::uint8_t>(2 * k);
            if (((wide >> k) & 1u) != 0)
                t.shuffle[wide][at++] = static_cast<std::uint8_t>(2 * k + 1);
        }
        t.length[wide] = static_cast<std::uint8_t>(at);
        for (; at < 16; ++at)
            t.shuffle[wide][at] = 0x80; // a zero byte, past the end of what is kept
    }
    return t;
}

alignas(16) constexpr PackTable kPackTable = MakePackTable();

// Eight units at a time while none needs three bytes, packed with one shuffle and
// written as one 16-byte store (the room of three bytes a unit allows that). Returns
// true when it stopped after eight ASCII units.
__attribute__((target("ssse3"))) bool EncodeTwoByteBlocksSsse3(const char16_t*& from, const char16_t* e,
                                                               unsigned char*& to) {
    // Local cursors: the stores may alias anything, and references would be reloaded.
    const char16_t* p = from;
    unsigned char* d = to;
    bool asciiRun = false;
    while (e - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (AnyAbove7FF(v))
            break;
        const __m128i ascii = _mm_cmplt_epi16(v, _mm_set1_epi16(0x80));
        const auto wide = static_cast<unsigned>(~_mm_movemask_epi8(_mm_packs_epi16(ascii, ascii))) & 0xFFu;
        const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kPackTable.shuffle[wide].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(TwoByteForms(v, ascii), shuffle));
        d += kPackTable.length[wide];
        p += 8;
        if (wide == 0) {
            asciiRun = true;
            break;
        }
    }
    from = p;
    to = d;
    return asciiRun;
}

bool HasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init(); // an encoder may be made before the constructors that would do this ran
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#endif

} // namespace

Utf8StreamEncoder::Utf8StreamEncoder(Blocks blocks) {
#if defined(ZELVANO_SSSE3_BLOCKS)
    ssse3_ = blocks == Blocks::Best && HasSsse3();
#else
    (void)blocks;
#endif
}

void Utf8StreamEncoder::Encode(std::u16string_view text, char*& out) {
    // At most three bytes per code unit (a pending high surrogate adds three more).
    auto* d = reinterpret_cast<unsigned char*>(out);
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
    const char16_t* p = text.data();
    const char16_t* const e = p + text.size();
    while (p < e) {
        if (pendingHigh_ == 0) {
#if defined(__SSE2__)
            // Sixteen ASCII units at a time, narrowed to bytes in one step.
            const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
            while (e - p >= 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
                const __m128i high = _mm_and_si128(_mm_or_si128(a, b), nonAscii);
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
                    break;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(a, b));
                p += 16;
                d += 16;
            }
#endif
            // Cyrillic and other two-byte text, with the ASCII between its words: four
            // units at a time while none needs three bytes. Each unit is written as two
            // bytes without a branch on its kind; an ASCII unit advances by one, so the
            // next unit overwrites its second byte (the room of three bytes a unit allows it).
            bool asciiRun = false;
#if defined(ZELVANO_SSSE3_BLOCKS)
            if (ssse3_ && EncodeTwoByteBlocksSsse3(p, e, d))
                continue; // back to the block loop
#endif
#if defined(__SSE2__)
            // Eight units at a time: both forms of every unit made at once, then each
            // stored as one 16-bit word.
            while (e - p >= 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                if (AnyAbove7FF(v))
                    break;
                const __m128i ascii = _mm_cmplt_epi16(v, _mm_set1_epi16(0x80)); // every unit is below 0x800 here
                const __m128i bytes = TwoByteForms(v, ascii);
                alignas(16) std::uint16_t lanes[8];
                _mm_store_si128(reinterpret_cast<__m128i*>(lanes), bytes);
                const auto wide = static_cast<unsigned>(~_mm_movemask_epi8(ascii)) & 0xFFFFu; // two bits a unit
#pragma GCC unroll 8
                for (int k = 0; k < 8; ++k) {
                    __builtin_memcpy(d, &lanes[k], 2);
                    d += 1 + ((wide >> (2 * k)) & 1u);
                }
                p += 8;
                if (wide == 0) {
                    asciiRun = true; // back to the block loop
                    break;
                }
            }
            if (asciiRun)
                continue;
#endif
            while (e - p >= 4) {
                std::uint64_t units;
                __builtin_memcpy(&units, p, sizeof units);
                if ((units & 0xF800F800F800F800ULL) != 0)
                    break;
#pragma GCC unroll 4
                for (int k = 0; k < 4; ++k) {
                    const std::uint32_t c = p[k];
                    const bool wide = c >= 0x80;
                    const std::uint32_t pair = 0x80C0u | (c >> 6) | ((c & 0x3Fu) << 8);
                    const std::uint16_t bytes = static_cast<std::uint16_t>(wide ? pair : c);
                    if constexpr (std::endian::native == std::endian::little) {
                        __builtin_memcpy(d, &bytes, 2);
                    } else {
                        d[0] = static_cast<unsigned char>(bytes);
                        d[1] = static_cast<unsigned char>(bytes >> 8);
                    }
                    d += 1 + static_cast<int>(wide);
                }
                p += 4;
                if ((units & 0xFF80FF80FF80FF80ULL) == 0) {
                    asciiRun = true; // back to the block loop
                    break;
                }
            }
            if (asciiRun)
                continue;
            if (p == e)
                break;
            if (const char16_t c = *p; c < 0x800) {
                put(c);
                ++p;
                continue;
            }
        }
        const char32_t c = *p++;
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
            pendingHigh_ = static_cast<char16_t>(c);
        } else if (IsLowSurrogate(c)) {
            put(kReplacement);
        } else {
            put(c);
        }
    }
    out = reinterpret_cast<char*>(d);
}

void Utf8StreamEncoder::Finish(std::string& out) {
    if (pendingHigh_ != 0) {
        AppendUtf8(kReplacement, out);
        pendingHigh_ = 0;
    }
}

} // namespace zelvano
