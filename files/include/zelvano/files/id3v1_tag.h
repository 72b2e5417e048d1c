// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ID3v1 tags: the fixed 128-byte block at the end of an MP3 file.
//
//   offset  size  field
//        0     3  "TAG" (case-sensitive)
//        3    30  title     converted
//       33    30  artist    converted
//       63    30  album     converted
//       93     4  year      kept
//       97    30  comment   converted (ID3v1.1: byte 125 zero and byte 126 a track number)
//      127     1  genre     kept

#include "zelvano/core/engine.h"
#include "zelvano/platform/legacy_codepage.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zelvano::files {

inline constexpr std::size_t kId3v1TagSize = 128;
inline constexpr std::size_t kId3v1FieldSize = 30;

using Id3v1Tag = std::array<unsigned char, kId3v1TagSize>;

// True when the block starts with "TAG".
bool IsId3v1Tag(const Id3v1Tag& tag);

// Converts album, artist, title and comment, in that order, each by itself. A field's text is
// its bytes up to the first NUL or its 30th byte; the text of all four fields is read as
// UTF-8 when every one of them is valid UTF-8, else as the legacy code page, and written back
// in the same encoding. A converted text is cut to the whole characters that fit in 30 bytes;
// a shorter one is followed by one NUL and the field's later bytes keep their values. A field
// whose text does not change keeps its bytes. The comment of an ID3v1.1 tag keeps its track
// number: it holds at most 28 bytes of text then. Returns true when any byte changed; a block
// without "TAG" is left alone.
bool ConvertId3v1Tag(Id3v1Tag& tag, core::ConversionStream& stream, platform::LegacyCodec& legacy);

// The text of the converted fields, one a line, when they are read in the legacy code page
// (not all UTF-8); empty otherwise. What the code page of the file's tags is told from.
std::string Id3v1EightBitText(const Id3v1Tag& tag);

} // namespace zelvano::files
