#include "text_end.h"

#include <cstdint>
#include <cstring>

namespace zelvano::detail {

// Scans four code units at a time: whole pane and file texts pass through here.
std::u16string_view UpToFirstNul(std::u16string_view text) {
    const char16_t* data = text.data();
    std::size_t i = 0;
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

} // namespace zelvano::detail
