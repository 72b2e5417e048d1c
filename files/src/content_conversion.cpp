// SPDX-License-Identifier: GPL-3.0-or-later
#include "content_conversion.h"

#include "zelvano/platform/code_page_detection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace zelvano::files {
namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20; // even, so UTF-16 units never straddle two chunks
constexpr std::size_t kFlushAt = std::size_t{1} << 20;
// How far the converted text may trail the text read while still matching it. A profile
// that shrinks long runs of text could otherwise make the comparison hold the whole file;
// beyond this the text counts as changed (at worst an unchanged text is written back).
constexpr std::size_t kMaxUnmatched = std::size_t{4} << 20;

// Reads from `offset` until `buffer` is full or the file ends; `size` (the file's size when
// it was opened) spares the read that would only find the end.
bool ReadFull(int fd, off_t offset, off_t size, std::vector<char>& buffer, std::size_t& got, std::string& error) {
    got = 0;
    while (got < buffer.size()) {
        const off_t at = offset + static_cast<off_t>(got);
        if (got > 0 && at >= size)
            break;
        const ssize_t n = ::pread(fd, buffer.data() + got, buffer.size() - got, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = ErrorText("cannot read the file", errno);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// UTF-16 in either byte order; the input's length is even.
void DecodeUtf16(std::string_view bytes, bool bigEndian, std::u16string& out) {
    const std::size_t high = bigEndian ? 0 : 1;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i + high]) << 8 |
                                            static_cast<unsigned char>(bytes[i + 1 - high])));
    }
}

void EncodeUtf16(std::u16string_view text, bool bigEndian, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + 2 * text.size());
    char* p = out.data() + start;
    for (const char16_t c : text) {
        const auto high = static_cast<char>(c >> 8);
        const auto low = static_cast<char>(c & 0xFF);
        *p++ = bigEndian ? high : low;
        *p++ = bigEndian ? low : high;
    }
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::size_t MarkLength(TextEncoding encoding, std::string_view start) {
    switch (encoding) {
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        return 2;
    case TextEncoding::Utf8:
        return start.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    case TextEncoding::Legacy:
        return 0;
    }
    return 0;
}

// The formats a file is known not to be text by, from its first bytes.
struct Signature {
    std::string_view bytes;
    const char* what;
};

constexpr Signature kSignatures[] = {
    {"\x89PNG\r\n\x1A\n", "a PNG image"},
    {"\xFF\xD8\xFF", "a JPEG image"},
    {"GIF87a", "a GIF image"},
    {"GIF89a", "a GIF image"},
    {"RIFF", "a RIFF file (WAV, AVI, WebP)"},
    {"OggS", "an Ogg stream"},
    {"fLaC", "a FLAC stream"},
    {"PK\x03\x04", "a ZIP archive"},
    {"PK\x05\x06", "a ZIP archive"},
    {"PK\x07\x08", "a ZIP archive"},
    {"%PDF-", "a PDF document"},
    {"\x7F" "ELF", "an ELF program"},
    {"\x1F\x8B", "a gzip archive"},
    {std::string_view("\xFD" "7zXZ\0", 6), "an xz archive"},
    {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
    {"Rar!\x1A\x07", "a RAR archive"},
    {"\x1A\x45\xDF\xA3", "a Matroska or WebM file"},
};

// What binary format the file starting with `start` is in, or nothing.
const char* BinarySignature(std::string_view start) {
    const auto byte = [&](std::size_t i) { return i < start.size() ? static_cast<unsigned char>(start[i]) : 0u; };
    // An ID3v2 tag: its version and revision bytes tell it from a text starting "ID3".
    if (start.starts_with("ID3") && byte(3) >= 2 && byte(3) <= 4 && byte(4) != 0xFF)
        return "an MP3 file (ID3 tag)";
    // MPEG audio frame sync: eleven bits set.
    if (byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0)
        return "MPEG audio";
    if (start.size() >= 8 && start.substr(4, 4) == "ftyp")
        return "an MP4 or QuickTime file";
    if (start.starts_with("BZh") && byte(3) >= '1' && byte(3) <= '9')
        return "a bzip2 archive";
    for (const Signature& signature : kSignatures) {
        if (start.starts_with(signature.bytes))
            return signature.what;
    }
    return nullptr;
}

// The control characters text holds: tab, line feed, vertical tab, form feed, carriage
// return, the DOS end of file (Ctrl+Z) and escape (coloured terminal logs).
bool IsTextControl(unsigned unit) {
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x1A || unit == 0x1B;
}

std::string Hex(unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
    return out;
}

std::string NotText(std::string why) {
    return "not a text file: " + why;
}

std::string ControlCharacter(unsigned unit, std::uint64_t offset, int digits) {
    if (unit == 0)
        return NotText("a NUL " + std::string(digits == 2 ? "byte" : "character") + " at offset " +
                       std::to_string(offset));
    return NotText("control character " + Hex(unit, digits) + " at offset " + std::to_string(offset));
}

// The length of the valid UTF-8 sequence that starts with the byte `lead` (0x80 and above) and
// goes on with `rest`; 0 when it is invalid, and -1 when `rest` ends before it could tell.
int Utf8SequenceLength(unsigned char lead, std::string_view rest) {
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i - 1) >= rest.size())
            return -1;
        const auto c = static_cast<unsigned char>(rest[static_cast<std::size_t>(i - 1)]);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// Scans 8-bit text a chunk at a time: what text does not hold, where it stops being UTF-8,
// and whether it holds UTF-8 sequences of more than one byte.
class EightBitScan {
public:
    // Scans `data`, which starts at `offset` in the file. Answers how much of it was taken (a
    // sequence cut by the end of `data` is left for the next read, unless `last`), or nothing
    // once the file is known not to be text (`notText` tells why).
    std::optional<std::size_t> Feed(std::string_view data, std::uint64_t offset, bool last) {
        std::size_t i = 0;
        while (i < data.size()) {
            const auto c = static_cast<unsigned char>(data[i]);
            if (c < 0x20 && !IsTextControl(c)) {
                notText = ControlCharacter(c, offset + i, 2);
                return std::nullopt;
            }
            if (c < 0x80) {
                ++i;
                continue;
            }
            const int length = Utf8SequenceLength(c, data.substr(i + 1));
            if (length < 0 && !last && i > 0)
                return i;
            if (length <= 0) {
                if (!firstInvalid)
                    firstInvalid = offset + i;
                ++i;
            } else {
                multiByte = true;
                i += static_cast<std::size_t>(length);
            }
        }
        return i;
    }

    std::string notText;
    std::optional<std::uint64_t> firstInvalid;
    bool multiByte = false;
};

// Checks UTF-16 a chunk at a time (each of an even length): surrogates in pairs, no NUL and
// no control character text does not hold.
class Utf16Scan {
public:
    explicit Utf16Scan(bool bigEndian) : bigEndian_(bigEndian) {}

    bool Feed(std::string_view data, std::uint64_t offset) {
        const std::size_t high = bigEndian_ ? 0 : 1;
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            const unsigned unit = static_cast<unsigned>(static_cast<unsigned char>(data[i + high])) << 8 |
                                  static_cast<unsigned char>(data[i + 1 - high]);
            const std::uint64_t at = offset + i;
            if (pendingHigh_) {
                pendingHigh_ = false;
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    continue;
                return Invalid("a lone surrogate at offset " + std::to_string(at - 2));
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                pendingHigh_ = true;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return Invalid("a lone surrogate at offset " + std::to_string(at));
            } else if (unit < 0x20 && !IsTextControl(unit)) {
                notText = ControlCharacter(unit, at, 4);
                return false;
            }
        }
        return true;
    }

    bool Finish(std::uint64_t size) {
        if (pendingHigh_)
            return Invalid("a lone surrogate at offset " + std::to_string(size - 2));
        return true;
    }

    std::string notText;

private:
    bool Invalid(const std::string& what) {
        notText = "not converted: the file is not valid UTF-16 (" + what + ")";
        return false;
    }

    bool bigEndian_;
    bool pendingHigh_ = false;
};

} // namespace

ContentConverter::ContentConverter(core::ConversionStream& stream, platform::LegacyCodec& legacy)
    : stream_(stream), legacy_(&legacy) {}

void ContentConverter::SizeBuffer(off_t size) {
    // The whole file and a byte more, so that one read tells its end, up to a chunk: a run over
    // small files never allocates (and clears) a whole chunk. Even, as UTF-16 units may not
    // straddle two reads.
    std::size_t want = kChunk;
    if (size >= 0 && static_cast<std::size_t>(size) < kChunk)
        want = std::min(kChunk, (static_cast<std::size_t>(size) + 2) & ~std::size_t{1});
    if (buffer_.size() < want)
        buffer_.resize(want);
}

TextKind ContentConverter::Classify(int source, off_t size) {
    TextKind kind;
    SizeBuffer(size);
    std::size_t got = 0;
    if (!ReadFull(source, 0, size, buffer_, got, kind.error))
        return kind;
    const std::string_view first(buffer_.data(), got);
    const bool utf16 = first.starts_with("\xFF\xFE") || first.starts_with("\xFE\xFF");
    if (utf16) {
        const bool bigEndian = first[0] == '\xFE';
        kind.encoding = bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
        Utf16Scan scan(bigEndian);
        std::uint64_t offset = 2;
        std::string_view chunk = first.substr(2);
        for (;;) {
            if (chunk.size() % 2 != 0) {
                kind.notConverted = "not converted: the file is not valid UTF-16 (an odd number of bytes)";
                return kind;
            }
            if (!scan.Feed(chunk, offset)) {
                kind.notConverted = scan.notText;
                return kind;
            }
            offset += chunk.size();
            if (got < buffer_.size())
                break;
            if (!ReadFull(source, static_cast<off_t>(offset), size, buffer_, got, kind.error))
                return kind;
            chunk = std::string_view(buffer_.data(), got);
            if (got == 0)
                break;
        }
        if (!scan.Finish(offset))
            kind.notConverted = scan.notText;
        return kind;
    }

    const bool utf8Mark = first.starts_with(kUtf8Mark);
    if (!utf8Mark) {
        if (const char* format = BinarySignature(first)) {
            kind.notConverted = NotText(std::string("it is ") + format);
            return kind;
        }
    }
    // What the code page is told from, should the bytes that are not UTF-8 call for one.
    const std::string sample(first.substr(0, std::size_t{64} << 10));
    EightBitScan scan;
    std::uint64_t offset = 0;
    for (;;) {
        const bool last = got < buffer_.size();
        const auto taken = scan.Feed(std::string_view(buffer_.data(), got), offset, last);
        if (!taken) {
            kind.notConverted = scan.notText;
            return kind;
        }
        offset += *taken;
        if (last)
            break;
        if (!ReadFull(source, static_cast<off_t>(offset), size, buffer_, got, kind.error))
            return kind;
    }
    if (!scan.firstInvalid) {
        kind.encoding = TextEncoding::Utf8;
    } else if (utf8Mark) {
        kind.notConverted = "not converted: the file declares UTF-8 with its byte-order mark, but the byte at offset " +
                            std::to_string(*scan.firstInvalid) + " is not UTF-8";
    } else if (scan.multiByte && !platform::CodePageDetector().Detect(sample, {}).detected) {
        // A code page whose letters pair up into UTF-8 sequences now and then (CP866 "рад" is
        // E0 A0 A4) is told by its detection; otherwise converting in either reading damages
        // the other part.
        kind.notConverted = "not converted: UTF-8 letters mixed with bytes that are not UTF-8 (the first at offset " +
                            std::to_string(*scan.firstInvalid) + ")";
    } else {
        kind.encoding = TextEncoding::Legacy;
    }
    return kind;
}

void ContentConverter::ResetState() {
    std::u16string discard;
    stream_.Finish(discard);
    legacy_->FinishDecode(discard);
    std::string discardBytes;
    legacy_->FinishEncode(discardBytes);
    utf8Decoder_ = {};
    utf8Encoder_ = {};
    decoded_.clear();
    converted_.clear();
    output_.clear();
    unmatched_.clear();
    matched_ = 0;
    changed_ = false;
}

ContentConverter::Result ContentConverter::Convert(int source, off_t size, TextEncoding encoding,
                                                   ReplacementFile* target) {
    Result result;
    ResetState();
    const std::size_t unmappableBefore = legacy_->Unmappable();
    SizeBuffer(size);
    off_t offset = 0;
    bool first = true;
    for (;;) {
        std::size_t got = 0;
        if (!ReadFull(source, offset, size, buffer_, got, result.error))
            return result;
        offset += static_cast<off_t>(got);
        std::string_view chunk(buffer_.data(), got);
        if (first) {
            const std::size_t mark = MarkLength(encoding, chunk);
            output_.append(chunk.substr(0, mark));
            chunk.remove_prefix(mark);
            first = false;
        }
        const bool last = got < buffer_.size();
        switch (encoding) {
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be:
            if (chunk.size() % 2 != 0) {
                result.error = "the file changed while it was read";
                return result;
            }
            DecodeUtf16(chunk, encoding == TextEncoding::Utf16Be, decoded_);
            break;
        case TextEncoding::Utf8:
            if (!utf8Decoder_.Feed(chunk, decoded_) || (last && !utf8Decoder_.Finish())) {
                result.error = "the file changed while it was read";
                return result;
            }
            break;
        case TextEncoding::Legacy:
            legacy_->Decode(chunk, decoded_);
            break;
        }
        Take(encoding, last);
        if (target == nullptr && changed_ && encoding != TextEncoding::Legacy)
            break; // the answer is known
        if (output_.size() >= kFlushAt && !Flush(target, result))
            return Result{false, result.error};
        if (last)
            break;
    }
    if (!Flush(target, result))
        return Result{false, result.error};
    result.changed = changed_ || !unmatched_.empty();
    result.unmappable = legacy_->Unmappable() - unmappableBefore;
    return result;
}

void ContentConverter::Take(TextEncoding encoding, bool textEnds) {
    if (textEnds && encoding == TextEncoding::Legacy)
        legacy_->FinishDecode(decoded_);
    stream_.Feed(decoded_, converted_);
    if (textEnds)
        stream_.Finish(converted_);
    if (!changed_)
        unmatched_.append(decoded_);
    decoded_.clear();

    if (!changed_) {
        const std::size_t available = unmatched_.size() - matched_;
        if (converted_.size() > available ||
            std::u16string_view(unmatched_).substr(matched_, converted_.size()) != converted_) {
            changed_ = true;
        } else {
            matched_ += converted_.size();
            unmatched_.erase(0, matched_);
            matched_ = 0;
            if (unmatched_.size() > kMaxUnmatched)
                changed_ = true;
        }
        if (changed_) {
            unmatched_.clear();
            unmatched_.shrink_to_fit();
            matched_ = 0;
        }
    }

    switch (encoding) {
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        EncodeUtf16(converted_, encoding == TextEncoding::Utf16Be, output_);
        break;
    case TextEncoding::Utf8:
        utf8Encoder_.Feed(converted_, output_);
        if (textEnds)
            utf8Encoder_.Finish(output_);
        break;
    case TextEncoding::Legacy:
        legacy_->Encode(converted_, output_);
        if (textEnds)
            legacy_->FinishEncode(output_);
        break;
    }
    converted_.clear();
}

bool ContentConverter::Flush(ReplacementFile* target, Result& result) {
    if (target != nullptr && !WriteAll(target->Fd(), output_, "cannot write the converted content", result.error))
        return false;
    output_.clear();
    return true;
}

} // namespace zelvano::files
