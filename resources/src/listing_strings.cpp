// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/resources/listing_strings.h"

namespace zelvano::resources {

core::ListingStrings ListingStringsFor(const InterfaceStrings& strings) {
    core::ListingStrings words;
    const auto take = [&strings](std::uint16_t id, std::u16string& word) {
        if (auto text = strings.LoadStringUtf16(StringSet::Message, id))
            word = std::move(*text);
    };
    take(62002, words.translation);
    take(62003, words.ignore);
    take(62004, words.ignoreText);
    take(62015, words.begin);
    take(62016, words.end);
    take(62402, words.after);
    take(62403, words.notAfter);
    return words;
}

core::ListingStrings ListingStringsFor(LanguageId language) {
    return ListingStringsFor(InterfaceStrings(language));
}

} // namespace zelvano::resources
