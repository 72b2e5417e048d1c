#pragma once
// ID3v2 tags (versions 2.3 and 2.4) at the start of an MP3 file, read and rendered by
// TagLib.
//
// Every text frame is converted: the text information frames (titles, artists, album and
// the like, but not the numbers, dates and codes), user text (TXXX values), comments
// (COMM) and lyrics (USLT). A frame stored as Latin-1 is taken as 8-bit text the way the
// program reads it everywhere (UTF-8 when valid, else the legacy code page), since that is
// how tags written by programs of a Cyrillic or Greek Windows look. A frame whose text
// reads differently after that (converted, or mis-encoded text put right) is written back as
// Unicode in the tag's own version (UTF-8 in 2.4, UTF-16 in 2.3); every other frame keeps
// its content.

#include "zelvano/core/engine.h"
#include "zelvano/platform/legacy_codepage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano::files {

inline constexpr std::size_t kId3v2HeaderSize = 10;

// The whole size of the tag whose first 10 bytes are `header` (header, frames, padding and
// footer), or 0 when they do not start an ID3v2 tag.
std::size_t Id3v2TagSize(std::string_view header);

// Whether every byte of the tag `tag` is in a frame that can be read, or is zero padding:
// frames laid end to end, each with a valid name and a size that ends inside the tag. A tag
// rendered anew keeps only the frames that were read, so a damaged one would lose the rest.
bool Id3v2FramesIntact(std::string_view tag);

// Converts the tag held in `tag` (exactly its bytes). The new tag's bytes, or nothing when
// no text changes, the tag cannot be read, or its version is not 2.3 or 2.4.
std::optional<std::string> ConvertId3v2Tag(std::string_view tag, ConversionStream& stream,
                                           platform::LegacyCodec& legacy);

} // namespace zelvano::files
