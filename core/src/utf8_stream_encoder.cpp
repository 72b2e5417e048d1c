// Utf8StreamEncoder: UTF-16 to UTF-8 in chunks, a surrogate pair split between two
// chunks included; runs below U+0800 are encoded eight units at a time where SSE allows.
#include "zelvano/core/unicode.h"

#include "utf8_rules.h"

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

namespace zelvano::core {

using detail::IsHighSurrogate;
using detail::IsLowSurrogate;
using detail::kReplacement;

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

} // namespace zelvano::core
