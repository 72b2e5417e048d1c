// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v2 reader and writer, one format in one file of three sections in reading order:
// which frames hold words to convert, the text of a frame, and the tag around the frames.
// It stays whole though longer than the other files: every section works on the same frame
// layout, nothing but the three entry points of its header is used elsewhere, and split files
// would share a header of the format's internals for no other user.
#include "zelvano/files/id3v2_tag.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "zelvano/core/unicode.h"

namespace zelvano::files {
namespace {

// A size of four bytes with seven bits each, or nothing when a byte has its top bit set.
std::optional<std::size_t> SyncSafeSize(std::string_view bytes) {
    std::size_t size = 0;
    for (const char byte : bytes.substr(0, 4)) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return std::nullopt;
        size = size << 7 | static_cast<unsigned char>(byte);
    }
    return size;
}

std::size_t BigEndianSize(std::string_view bytes) {
    std::size_t size = 0;
    for (const char byte : bytes)
        size = size << 8 | static_cast<unsigned char>(byte);
    return size;
}

std::string SyncSafeBytes(std::uint64_t value, int count) {
    std::string out(static_cast<std::size_t>(count), '\0');
    for (int i = count - 1; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0x7F);
        value >>= 7;
    }
    return out;
}

std::string BigEndianBytes(std::uint64_t value, int count) {
    std::string out(static_cast<std::size_t>(count), '\0');
    for (int i = count - 1; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return out;
}

bool IsFrameName(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Unsynchronisation: a zero after every 0xFF that is followed by a zero or a byte of 0xE0 and
// above, or that ends the data, so no byte pair reads as an audio frame sync.
std::string Unsynchronise(std::string_view data) {
    std::string out;
    out.reserve(data.size() + data.size() / 64);
    for (std::size_t i = 0; i < data.size(); ++i) {
        out += data[i];
        if (static_cast<unsigned char>(data[i]) == 0xFF &&
            (i + 1 == data.size() || data[i + 1] == '\0' || static_cast<unsigned char>(data[i + 1]) >= 0xE0))
            out += '\0';
    }
    return out;
}

std::string Resynchronise(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        out += data[i];
        if (static_cast<unsigned char>(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == '\0')
            ++i;
    }
    return out;
}

std::uint32_t Crc32(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// ---- What is converted --------------------------------------------------------------------

enum class FrameRole { Kept, Text, Genre, UserText, Comment, Lyrics };

// Text frames that hold words for people. Everything else (numbers, dates, codes, languages,
// file names, encoder settings, involved-people lists of roles) is kept.
constexpr std::array<std::string_view, 26> kTextFrames = {
    "TIT1", "TIT2", "TIT3", "TALB", "TOAL", "TPE1", "TPE2", "TPE3", "TPE4", "TOPE", "TEXT", "TOLY", "TCOM",
    "TPUB", "TRSN", "TRSO", "TOWN", "TCOP", "TPRO", "TSST", "TMOO", "TSOA", "TSOP", "TSOT", "TSO2", "TSOC",
};
// The same in 2.2, with three-letter names.
constexpr std::array<std::string_view, 15> kTextFrames22 = {
    "TT1", "TT2", "TT3", "TAL", "TOT", "TP1", "TP2", "TP3", "TP4", "TOA", "TXT", "TOL", "TCM", "TPB", "TCR",
};

FrameRole RoleOf(std::string_view id) {
    if (id == "TCON" || id == "TCO")
        return FrameRole::Genre;
    if (id == "TXXX" || id == "TXX")
        return FrameRole::UserText;
    if (id == "COMM" || id == "COM")
        return FrameRole::Comment;
    if (id == "USLT" || id == "ULT")
        return FrameRole::Lyrics;
    const bool text = id.size() == 3 ? std::find(kTextFrames22.begin(), kTextFrames22.end(), id) != kTextFrames22.end()
                                     : std::find(kTextFrames.begin(), kTextFrames.end(), id) != kTextFrames.end();
    return text ? FrameRole::Text : FrameRole::Kept;
}

char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StartsWithFolded(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != prefix[i])
            return false;
    }
    return true;
}

// User-text descriptions of fields that taggers fill with ids, numbers and codes.
constexpr std::array<std::u16string_view, 34> kMachineFields = {
    u"musicbrainz",   u"replaygain",   u"acoustid",    u"musicip",      u"musicmagic",  u"asin",
    u"barcode",       u"catalognumber", u"isrc",       u"script",       u"language",    u"releasetype",
    u"releasestatus", u"releasecountry", u"media",     u"originalyear", u"originaldate", u"date",
    u"year",          u"bpm",          u"initialkey",  u"key",          u"encod",       u"itun",
    u"cddb",          u"discid",       u"upc",         u"ean",          u"compilation", u"totaltracks",
    u"totaldiscs",    u"tracktotal",   u"disctotal",   u"rating",
};

bool IsMachineField(std::u16string_view description) {
    return std::any_of(kMachineFields.begin(), kMachineFields.end(),
                       [&](std::u16string_view field) { return StartsWithFolded(description, field); });
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool IsHexDigit(char16_t c) {
    return IsDigit(c) || (Lower(c) >= u'a' && Lower(c) <= u'f');
}
bool IsLetter(char16_t c) {
    return IsAsciiLetter(c) || c >= 0x80;
}

// Whether a value reads as data for programs rather than words: a number, a date, a gain in
// dB, an id or hex code, a word of letters and digits, a link.
bool LooksLikeCode(std::u16string_view value) {
    while (!value.empty() && value.front() == u' ')
        value.remove_prefix(1);
    while (!value.empty() && value.back() == u' ')
        value.remove_suffix(1);
    if (value.empty())
        return true;
    if (value.find(u"://") != std::u16string_view::npos || StartsWithFolded(value, u"www."))
        return true;
    std::u16string_view number = value;
    if (number.size() > 2 && Lower(number[number.size() - 2]) == u'd' && Lower(number.back()) == u'b')
        number.remove_suffix(2); // ReplayGain: "-6.54 dB"
    if (std::none_of(number.begin(), number.end(), IsLetter))
        return true;
    // Hex words with a digit among them: UUIDs, iTunes' normalisation, disc ids.
    bool digit = false;
    bool hexOnly = true;
    bool space = false;
    bool letter = false;
    for (const char16_t c : value) {
        digit = digit || IsDigit(c);
        letter = letter || IsLetter(c);
        space = space || c == u' ';
        if (!IsHexDigit(c) && c != u' ' && c != u'-')
            hexOnly = false;
    }
    if (hexOnly && digit)
        return true;
    // One word of letters and digits: a catalogue number, an ASIN, a key.
    return !space && digit && letter;
}

// ---- Frame text ----------------------------------------------------------------------------

// One string of a text frame, as stored, and the text it stands for.
struct Field {
    std::string bytes;
    std::u16string text;
};

std::size_t TerminatorSize(int encoding) {
    return encoding == 1 || encoding == 2 ? 2 : 1;
}

// Decodes one string in `encoding` (0 Latin-1, 1 UTF-16 with a mark, 2 UTF-16BE, 3 UTF-8);
// nothing when it does not decode.
std::optional<std::u16string> DecodeString(std::string_view bytes, int encoding) {
    std::u16string out;
    switch (encoding) {
    case 0:
        for (const char c : bytes)
            out.push_back(static_cast<unsigned char>(c));
        return out;
    case 1:
    case 2: {
        if (bytes.size() % 2 != 0)
            return std::nullopt;
        bool bigEndian = encoding == 2;
        if (encoding == 1 && bytes.size() >= 2) {
            if (bytes.starts_with("\xFF\xFE")) {
                bytes.remove_prefix(2);
            } else if (bytes.starts_with("\xFE\xFF")) {
                bigEndian = true;
                bytes.remove_prefix(2);
            }
        }
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            out.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            const char16_t c = out[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                return std::nullopt;
            }
        }
        return out;
    }
    case 3: {
        core::Utf8StreamDecoder decoder;
        if (!decoder.Feed(bytes, out) || !decoder.Finish())
            return std::nullopt;
        return out;
    }
    default:
        return std::nullopt;
    }
}

std::string EncodeString(std::u16string_view text, int encoding) {
    std::string out;
    switch (encoding) {
    case 1:
    case 2: {
        const bool bigEndian = encoding == 2;
        if (encoding == 1)
            out = "\xFF\xFE";
        return out + core::Utf16Bytes(text, bigEndian);
    }
    case 3:
        return core::Utf16ToUtf8(text);
    default: // Latin-1 holds only what came from Latin-1
        for (const char16_t c : text)
            out += static_cast<char>(c);
        return out;
    }
}

// Splits `data` into its strings at the encoding's terminators; `terminated` when a
// terminator ends it.
std::vector<std::string_view> SplitStrings(std::string_view data, int encoding, bool& terminated) {
    std::vector<std::string_view> strings;
    const std::size_t step = TerminatorSize(encoding);
    std::size_t start = 0;
    terminated = false;
    for (std::size_t i = 0; i + step <= data.size(); i += step) {
        if (data[i] == '\0' && (step == 1 || data[i + 1] == '\0')) {
            strings.push_back(data.substr(start, i - start));
            start = i + step;
            if (start == data.size())
                terminated = true;
        }
    }
    if (start < data.size() || strings.empty())
        strings.push_back(data.substr(start));
    return strings;
}

class FrameConverter {
public:
    FrameConverter(core::ConversionStream& stream, platform::LegacyCodec& legacy) : stream_(stream), legacy_(legacy) {}

    // The new body of a text-bearing frame, or nothing when it stays as it is (no text
    // changes, or the frame does not parse as its type).
    std::optional<std::string> Convert(FrameRole role, std::string_view body, unsigned version) {
        if (body.empty())
            return std::nullopt;
        const int encoding = static_cast<unsigned char>(body[0]);
        if (encoding > 3)
            return std::nullopt;
        body.remove_prefix(1);
        std::string prefix; // the language of a comment or lyrics
        if (role == FrameRole::Comment || role == FrameRole::Lyrics) {
            if (body.size() < 3)
                return std::nullopt;
            prefix = std::string(body.substr(0, 3));
            body.remove_prefix(3);
        }
        bool terminated = false;
        const auto strings = SplitStrings(body, encoding, terminated);
        // The description of user texts, comments and lyrics comes first and is never converted.
        const bool described = role == FrameRole::UserText || role == FrameRole::Comment || role == FrameRole::Lyrics;
        if (described && strings.size() < 2)
            return std::nullopt;
        std::vector<std::u16string> shown;
        for (const std::string_view s : strings) {
            auto text = DecodeString(s, encoding);
            if (!text)
                return std::nullopt;
            shown.push_back(std::move(*text));
        }
        const std::u16string description = described ? shown[0] : std::u16string();
        if (role == FrameRole::UserText && IsMachineField(description))
            return std::nullopt;
        if (role == FrameRole::Comment && !description.empty())
            return std::nullopt; // iTunes' normalisation, gapless data and the like

        bool changed = false;
        std::vector<std::u16string> result = shown;
        for (std::size_t i = described ? 1 : 0; i < strings.size(); ++i) {
            const std::u16string read =
                encoding == 0 ? platform::DecodeEightBitText(strings[i], legacy_) : shown[i];
            const bool code = (role == FrameRole::Genre || role == FrameRole::UserText || role == FrameRole::Comment) &&
                              (LooksLikeCode(read) || read.starts_with(u'(') || read == u"RX" || read == u"CR");
            if (code)
                continue;
            converted_.clear();
            stream_.Feed(read, converted_);
            stream_.Finish(converted_);
            if (converted_ != shown[i]) {
                result[i] = converted_;
                changed = true;
            }
        }
        if (!changed)
            return std::nullopt;
        const int newEncoding = encoding != 0 ? encoding : version == 4 ? 3 : 1;
        std::string out(1, static_cast<char>(newEncoding));
        out += prefix;
        const std::string terminator(TerminatorSize(newEncoding), '\0');
        for (std::size_t i = 0; i < result.size(); ++i) {
            if (i > 0)
                out += terminator;
            // A string that did not change keeps its bytes when the encoding stays.
            out += newEncoding == encoding && result[i] == shown[i] ? std::string(strings[i])
                                                                     : EncodeString(result[i], newEncoding);
        }
        if (terminated)
            out += terminator;
        return out;
    }

private:
    core::ConversionStream& stream_;
    platform::LegacyCodec& legacy_;
    std::u16string converted_;
};

// ---- The tag ------------------------------------------------------------------------------

constexpr const char* kDamaged = "the tag is damaged, and a new one would lose what cannot be read";

struct Frame {
    std::string_view id;
    unsigned flags = 0;
    std::string_view raw;  // header and data as they are stored
    std::string_view data; // the data as stored
};

struct Layout {
    unsigned version = 0;
    unsigned flags = 0;
    std::string body; // between header and footer (resynchronised in 2.2 and 2.3)
    std::string extended;
    std::vector<Frame> frames;
    std::size_t paddingAt = 0;
};

std::string ReadLayout(std::string_view tag, Layout& layout) {
    layout.version = static_cast<unsigned char>(tag[3]);
    layout.flags = static_cast<unsigned char>(tag[5]);
    if (layout.version < 2 || layout.version > 4)
        return "ID3v2." + std::to_string(layout.version) + " is a version this program does not know";
    if (layout.version == 2 && (layout.flags & 0x40) != 0)
        return "the ID3v2.2 tag is compressed";
    // A flag the version does not define may change how the rest is to be read.
    const unsigned known = layout.version == 2 ? 0xC0 : layout.version == 3 ? 0xE0 : 0xF0;
    if ((layout.flags & ~known) != 0)
        return "the tag header has flags this program does not know";
    std::string_view body = tag.substr(kId3v2HeaderSize);
    if (layout.version == 4 && (layout.flags & 0x10) != 0)
        body.remove_suffix(kId3v2HeaderSize);
    // Before 2.4 the whole tag is unsynchronised, and sizes count the bytes without the zeros
    // added after each 0xFF.
    const bool tagUnsync = layout.version < 4 && (layout.flags & 0x80) != 0;
    layout.body = tagUnsync ? Resynchronise(body) : std::string(body);
    const std::string_view b = layout.body;

    std::size_t at = 0;
    if (layout.version >= 3 && (layout.flags & 0x40) != 0) {
        if (b.size() < 6)
            return kDamaged;
        std::optional<std::size_t> size = layout.version == 3 ? std::optional(4 + BigEndianSize(b.substr(0, 4)))
                                                               : SyncSafeSize(b.substr(0, 4));
        if (!size || *size > b.size() || *size < 6)
            return kDamaged;
        if (tagUnsync)
            return "an unsynchronised ID3v2.3 tag with an extended header is not handled";
        layout.extended = std::string(b.substr(0, *size));
        at = *size;
    }
    const std::size_t headerSize = layout.version == 2 ? 6 : 10;
    const std::size_t nameSize = layout.version == 2 ? 3 : 4;
    const auto fits = [&](std::optional<std::size_t> size) {
        if (!size || *size == 0 || *size > b.size() - at - headerSize)
            return false;
        const std::size_t next = at + headerSize + *size;
        return next == b.size() || b[next] == '\0' ||
               (b.size() - next >= nameSize && IsFrameName(b.substr(next, nameSize)));
    };
    while (at < b.size()) {
        if (b[at] == '\0') {
            if (b.substr(at).find_first_not_of('\0') != std::string_view::npos)
                return kDamaged;
            break;
        }
        if (b.size() - at < headerSize || !IsFrameName(b.substr(at, nameSize)))
            return kDamaged;
        std::optional<std::size_t> size;
        if (layout.version == 2) {
            size = BigEndianSize(b.substr(at + 3, 3));
        } else if (layout.version == 3) {
            size = BigEndianSize(b.substr(at + 4, 4));
        } else {
            // Some taggers write plain sizes in 2.4 tags; readers take whichever leads on.
            size = SyncSafeSize(b.substr(at + 4, 4));
            if (!fits(size))
                size = BigEndianSize(b.substr(at + 4, 4));
        }
        if (!fits(size))
            return kDamaged;
        Frame frame;
        frame.id = b.substr(at, nameSize);
        frame.flags = headerSize == 10 ? static_cast<unsigned>(BigEndianSize(b.substr(at + 8, 2))) : 0;
        frame.raw = b.substr(at, headerSize + *size);
        frame.data = frame.raw.substr(headerSize);
        layout.frames.push_back(frame);
        at += headerSize + *size;
    }
    layout.paddingAt = at;
    return {};
}

// The data of a frame to convert as plain bytes, or nothing when it is to be kept as it is:
// compressed, encrypted, grouped or marked read-only (or with flags this program does not
// know).
std::optional<std::string> PlainData(const Layout& layout, const Frame& frame) {
    if (layout.version == 2)
        return std::string(frame.data);
    if (layout.version == 3)
        return (frame.flags & 0x20FF) != 0 ? std::nullopt : std::optional<std::string>(frame.data);
    if ((frame.flags & 0x10FC) != 0)
        return std::nullopt;
    std::string_view data = frame.data;
    if ((frame.flags & 0x0001) != 0) { // a data length indicator comes first
        if (data.size() < 4)
            return std::nullopt;
        data.remove_prefix(4);
    }
    if ((frame.flags & 0x0002) != 0 || (layout.flags & 0x80) != 0)
        return Resynchronise(data);
    return std::string(data);
}

std::string RenderFrame(const Layout& layout, const Frame& frame, const std::string& data) {
    if (layout.version == 2)
        return std::string(frame.id) + BigEndianBytes(data.size(), 3) + data;
    if (layout.version == 3)
        return std::string(frame.id) + BigEndianBytes(data.size(), 4) + BigEndianBytes(frame.flags, 2) + data;
    // In a tag marked unsynchronised every frame is; the flag then says so on the frame too.
    const bool unsync = (layout.flags & 0x80) != 0;
    const std::string stored = unsync ? Unsynchronise(data) : data;
    const unsigned flags = (frame.flags & 0xFF00) | (unsync ? 0x0002 : 0);
    return std::string(frame.id) + SyncSafeBytes(stored.size(), 4) + BigEndianBytes(flags, 2) + stored;
}

// The extended header with its checksum (and in 2.3 its padding size) made to fit the new
// frames; nothing when its layout is not one this program can update.
std::optional<std::string> UpdateExtended(const Layout& layout, std::string_view frames, std::size_t padding) {
    std::string extended = layout.extended;
    if (extended.empty())
        return extended;
    if (layout.version == 3) {
        const bool crc = (static_cast<unsigned char>(extended[4]) & 0x80) != 0;
        if (extended.size() != (crc ? 14u : 10u))
            return std::nullopt;
        extended.replace(6, 4, BigEndianBytes(padding, 4));
        if (crc)
            extended.replace(10, 4, BigEndianBytes(Crc32(frames), 4));
        return extended;
    }
    if (extended.size() < 6 || extended[4] != '\x01')
        return std::nullopt;
    const auto flags = static_cast<unsigned char>(extended[5]);
    std::size_t at = 6;
    if ((flags & 0x40) != 0) { // "tag is an update": no data
        if (at >= extended.size() || extended[at] != '\0')
            return std::nullopt;
        at += 1;
    }
    if ((flags & 0x20) != 0) {
        if (at + 6 > extended.size() || extended[at] != '\x05')
            return std::nullopt;
        const std::string covered = std::string(frames) + std::string(padding, '\0');
        extended.replace(at + 1, 5, SyncSafeBytes(Crc32(covered), 5));
        at += 6;
    }
    if ((flags & 0x10) != 0) {
        if (at + 2 > extended.size() || extended[at] != '\x01')
            return std::nullopt;
        at += 2;
    }
    if (at != extended.size())
        return std::nullopt;
    return extended;
}

} // namespace

std::size_t Id3v2TagSize(std::string_view header) {
    if (header.size() < kId3v2HeaderSize || header.substr(0, 3) != "ID3")
        return 0;
    const auto size = SyncSafeSize(header.substr(6, 4));
    if (!size)
        return 0;
    // Only 2.4 knows a footer; in earlier versions the bit means nothing.
    const bool footer = header[3] == '\x04' && (static_cast<unsigned char>(header[5]) & 0x10) != 0;
    return kId3v2HeaderSize + *size + (footer ? kId3v2HeaderSize : 0);
}

Id3v2Conversion ConvertId3v2Tag(std::string_view tag, core::ConversionStream& stream, platform::LegacyCodec& legacy) {
    Id3v2Conversion result;
    if (Id3v2TagSize(tag.substr(0, kId3v2HeaderSize)) != tag.size()) {
        result.notConverted = kDamaged;
        return result;
    }
    Layout layout;
    result.notConverted = ReadLayout(tag, layout);
    if (!result.notConverted.empty())
        return result;

    FrameConverter converter(stream, legacy);
    std::string frames;
    bool changed = false;
    for (const Frame& frame : layout.frames) {
        const FrameRole role = RoleOf(frame.id);
        std::optional<std::string> converted;
        if (role != FrameRole::Kept) {
            if (const auto data = PlainData(layout, frame))
                converted = converter.Convert(role, *data, layout.version);
        }
        if (converted) {
            frames += RenderFrame(layout, frame, *converted);
            changed = true;
        } else {
            frames += frame.raw;
        }
    }
    if (!changed)
        return result;

    // The tag keeps its size when the frames fit; a tag with a footer has no padding.
    const bool footer = layout.version == 4 && (layout.flags & 0x10) != 0;
    const bool tagUnsync = layout.version < 4 && (layout.flags & 0x80) != 0;
    const std::size_t stored = tag.size() - kId3v2HeaderSize - (footer ? kId3v2HeaderSize : 0);
    const auto assemble = [&](std::size_t padding) -> std::optional<std::string> {
        const auto extended = UpdateExtended(layout, frames, padding);
        if (!extended)
            return std::nullopt;
        std::string body = *extended + frames;
        if (tagUnsync)
            body = Unsynchronise(body);
        return body + std::string(padding, '\0');
    };
    auto body = assemble(0);
    if (!body) {
        result.notConverted = "the tag's extended header has a layout this program cannot update";
        return result;
    }
    if (!footer && body->size() < stored) {
        if (auto padded = assemble(stored - body->size()); padded && padded->size() == stored)
            body = std::move(padded);
    }
    if (body->size() >= (std::size_t{1} << 28)) {
        result.notConverted = "the new tag would be too large";
        return result;
    }
    std::string header(tag.substr(0, kId3v2HeaderSize));
    header.replace(6, 4, SyncSafeBytes(body->size(), 4));
    std::string out = header + *body;
    if (footer)
        out += "3DI" + header.substr(3);
    result.tag = std::move(out);
    return result;
}

std::string Id3v2EightBitText(std::string_view tag) {
    Layout layout;
    if (Id3v2TagSize(tag.substr(0, kId3v2HeaderSize)) != tag.size() || !ReadLayout(tag, layout).empty())
        return {};
    std::string text;
    for (const Frame& frame : layout.frames) {
        const FrameRole role = RoleOf(frame.id);
        if (role == FrameRole::Kept)
            continue;
        const auto data = PlainData(layout, frame);
        if (!data || data->empty() || (*data)[0] != '\0')
            continue;
        std::string_view body = std::string_view(*data).substr(1);
        const bool described = role == FrameRole::UserText || role == FrameRole::Comment || role == FrameRole::Lyrics;
        if (role == FrameRole::Comment || role == FrameRole::Lyrics)
            body.remove_prefix(std::min<std::size_t>(3, body.size())); // the language
        bool terminated = false;
        const auto strings = SplitStrings(body, 0, terminated);
        for (std::size_t i = described ? 1 : 0; i < strings.size(); ++i) {
            if (core::FindInvalidUtf8(strings[i])) {
                text.append(strings[i]);
                text += '\n';
            }
        }
    }
    return text;
}

} // namespace zelvano::files
