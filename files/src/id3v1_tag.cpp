// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/files/id3v1_tag.h"

#include "zelvano/core/unicode.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zelvano::files {
namespace {

constexpr std::size_t kTitle = 3;
constexpr std::size_t kArtist = 33;
constexpr std::size_t kAlbum = 63;
constexpr std::size_t kComment = 97;
// ID3v1.1 keeps a zero byte and the track number in the comment's last two bytes.
constexpr std::size_t kTrackMarker = kComment + 28;
constexpr std::size_t kTrack = kComment + 29;

std::string_view FieldText(const Id3v1Tag& tag, std::size_t offset) {
    const auto* begin = reinterpret_cast<const char*>(tag.data() + offset);
    const void* nul = std::memchr(begin, 0, kId3v1FieldSize);
    const std::size_t length =
        nul == nullptr ? kId3v1FieldSize : static_cast<std::size_t>(static_cast<const char*>(nul) - begin);
    return {begin, length};
}

// Length of the character that starts at `text[i]` (a surrogate pair counts as one).
std::size_t CharacterLength(std::u16string_view text, std::size_t i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        return 2;
    return 1;
}

// Encodes whole characters of `text` while they fit in `capacity` bytes, so a multi-byte
// character is never cut in two.
std::string EncodeFitting(std::u16string_view text, bool utf8, platform::LegacyCodec& legacy, std::size_t capacity) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = CharacterLength(text, i);
        const std::u16string_view character = text.substr(i, n);
        const std::string bytes = utf8 ? core::Utf16ToUtf8(character) : legacy.EncodeAll(character);
        if (out.size() + bytes.size() > capacity)
            break;
        out += bytes;
        i += n;
    }
    return out;
}

} // namespace

bool IsId3v1Tag(const Id3v1Tag& tag) {
    return tag[0] == 'T' && tag[1] == 'A' && tag[2] == 'G';
}

bool ConvertId3v1Tag(Id3v1Tag& tag, core::ConversionStream& stream, platform::LegacyCodec& legacy) {
    if (!IsId3v1Tag(tag))
        return false;
    const Id3v1Tag source = tag;
    constexpr std::size_t kFields[] = {kAlbum, kArtist, kTitle, kComment};

    bool utf8 = true;
    for (const std::size_t offset : kFields) {
        if (core::FindInvalidUtf8(FieldText(source, offset)))
            utf8 = false;
    }
    const bool hasTrack = source[kTrackMarker] == 0 && source[kTrack] != 0;

    std::u16string text;
    std::u16string converted;
    for (const std::size_t offset : kFields) {
        const std::string_view bytes = FieldText(source, offset);
        text = utf8 ? core::Utf8ToUtf16(bytes) : legacy.DecodeAll(bytes);
        converted.clear();
        stream.Feed(text, converted);
        stream.Finish(converted);
        if (converted == text)
            continue;

        const std::size_t capacity = offset == kComment && hasTrack ? kId3v1FieldSize - 2 : kId3v1FieldSize;
        const std::string encoded = EncodeFitting(converted, utf8, legacy, capacity);
        std::memcpy(tag.data() + offset, encoded.data(), encoded.size());
        if (encoded.size() < capacity)
            tag[offset + encoded.size()] = 0;
    }
    return tag != source;
}

std::string Id3v1EightBitText(const Id3v1Tag& tag) {
    if (!IsId3v1Tag(tag))
        return {};
    std::string text;
    bool utf8 = true;
    for (const std::size_t offset : {kTitle, kArtist, kAlbum, kComment}) {
        const std::string_view field = FieldText(tag, offset);
        utf8 = utf8 && !core::FindInvalidUtf8(field);
        text.append(field);
        text += '\n';
    }
    return utf8 ? std::string() : text;
}

} // namespace zelvano::files
