// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ID3v2 tags (versions 2.2, 2.3 and 2.4) at the start of an MP3 file.
//
// Only text meant for people is converted: titles, artists, album, composer, lyricist,
// publisher and the like, the genre when it is a word (not a number or a code), comments
// without a description, lyrics, and the values of user texts that are neither a known machine
// field (MusicBrainz ids, ReplayGain, barcodes, ...) nor look like one (numbers, dates, hex
// codes, ids, URLs). Descriptions, languages and every other frame (pictures, links, counters,
// private data, ...) are never converted.
//
// A tag is rewritten frame by frame: a frame that is not converted keeps every byte, its
// flags included, and the converted frames keep their place and flags. Frames that are
// compressed, encrypted or grouped are kept as they are, as is a frame that does not parse as
// its type. A frame stored as Latin-1 is taken as 8-bit text the way the program reads it
// everywhere (UTF-8 when valid, else the legacy code page), since that is how tags written by
// programs of a Cyrillic or Greek Windows look; a converted frame is written in the encoding
// it had, a Latin-1 one as Unicode (UTF-8 in 2.4, UTF-16 before). A tag keeps its size when
// the new frames fit in its padding.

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

struct Id3v2Conversion {
    std::optional<std::string> tag; // the new tag, when a frame changed
    // Why the tag is left as it is, when it cannot be read whole (damaged, an unknown version
    // or layout): a new tag would lose what could not be read.
    std::string notConverted;
};

// Converts the tag held in `tag` (exactly its bytes).
Id3v2Conversion ConvertId3v2Tag(std::string_view tag, core::ConversionStream& stream, platform::LegacyCodec& legacy);

// The 8-bit text of the tag's converted frames stored as Latin-1 that is not UTF-8, one
// string a line: what the code page of the file's tags is told from.
std::string Id3v2EightBitText(std::string_view tag);

} // namespace zelvano::files
