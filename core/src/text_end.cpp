// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_end.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvano::core::detail {

// Whole pane and file texts pass through here before they are converted: sixteen code
// units at a time with SSE2, four without, then one at a time for the rest.
std::u16string_view UpToFirstNul(std::u16string_view text) {
    const char16_t* data = text.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 8));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero))) != 0)
            break;
    }
#endif
    constexpr std::uint64_t kLow = 0x0001000100010001ULL;
    constexpr std::uint64_t kHigh = 0x8000800080008000ULL;
    for (; i + 4 <= text.size(); i += 4) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (((word - kLow) & ~word & kHigh) != 0)
            break;
    }
    for (; i < text.size(); ++i) {
        if (data[i] == u'\0')
            return text.substr(0, i);
    }
    return text;
}

} // namespace zelvano::core::detail
