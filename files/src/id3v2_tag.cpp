#include "zelvano/files/id3v2_tag.h"

#include <taglib/commentsframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <array>
#include <string_view>

namespace zelvano::files {
namespace {

// Text frames that hold numbers, dates, times or codes rather than words.
constexpr std::array<std::string_view, 20> kKeptTextFrames = {
    "TBPM", "TCON", "TDAT", "TDEN", "TDLY", "TDOR", "TDRC", "TDRL", "TDTG", "TFLT",
    "TIME", "TKEY", "TLAN", "TLEN", "TMED", "TORY", "TPOS", "TRCK", "TSIZ", "TSRC",
};

bool IsKeptFrame(const TagLib::ByteVector& id) {
    const std::string_view name(id.data(), id.size());
    for (const std::string_view kept : kKeptTextFrames) {
        if (name == kept)
            return true;
    }
    return name == "TYER";
}

std::u16string ReadText(const TagLib::String& text, bool latin1, platform::LegacyCodec& legacy) {
    if (latin1) {
        const TagLib::ByteVector bytes = text.data(TagLib::String::Latin1);
        return platform::DecodeEightBitText(std::string_view(bytes.data(), bytes.size()), legacy);
    }
    const TagLib::ByteVector bytes = text.data(TagLib::String::UTF16LE);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    return out;
}

TagLib::String ToTagLib(std::u16string_view text) {
    std::string bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return TagLib::String(TagLib::ByteVector(bytes.data(), static_cast<unsigned>(bytes.size())),
                          TagLib::String::UTF16LE);
}

class FrameConverter {
public:
    FrameConverter(ConversionStream& stream, platform::LegacyCodec& legacy) : stream_(stream), legacy_(legacy) {}

    // The converted text, or nothing when it reads the same as before. A Latin-1 frame is
    // compared with its Latin-1 reading, which is what other programs show: so 8-bit text of
    // the legacy code page comes out as the Unicode text it stands for.
    std::optional<TagLib::String> Convert(const TagLib::String& text, bool latin1) {
        const std::u16string read = ReadText(text, latin1, legacy_);
        converted_.clear();
        stream_.Feed(read, converted_);
        stream_.Finish(converted_);
        if (converted_ == (latin1 ? ReadText(text, false, legacy_) : read))
            return std::nullopt;
        return ToTagLib(converted_);
    }

    // Converts every field; true when any changed.
    bool Convert(TagLib::StringList& fields, bool latin1) {
        bool changed = false;
        for (auto& field : fields) {
            if (auto converted = Convert(field, latin1)) {
                field = *converted;
                changed = true;
            }
        }
        return changed;
    }

private:
    ConversionStream& stream_;
    platform::LegacyCodec& legacy_;
    std::u16string converted_;
};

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

} // namespace

std::size_t Id3v2TagSize(std::string_view header) {
    if (header.size() < kId3v2HeaderSize || header.substr(0, 3) != "ID3")
        return 0;
    const auto size = SyncSafeSize(header.substr(6, 4));
    if (!size)
        return 0;
    const bool footer = (static_cast<unsigned char>(header[5]) & 0x10) != 0;
    return kId3v2HeaderSize + *size + (footer ? kId3v2HeaderSize : 0);
}

namespace {

std::size_t BigEndianSize(std::string_view bytes) {
    std::size_t size = 0;
    for (const char byte : bytes.substr(0, 4))
        size = size << 8 | static_cast<unsigned char>(byte);
    return size;
}

bool IsFrameName(std::string_view name) {
    for (const char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

bool Id3v2FramesIntact(std::string_view tag) {
    constexpr std::size_t kFrameHeaderSize = 10;
    if (Id3v2TagSize(tag.substr(0, kId3v2HeaderSize)) != tag.size())
        return false;
    const auto version = static_cast<unsigned char>(tag[3]);
    const auto flags = static_cast<unsigned char>(tag[5]);
    std::string_view body = tag.substr(kId3v2HeaderSize);
    if ((flags & 0x10) != 0)
        body.remove_suffix(kId3v2HeaderSize);
    std::string resynchronised;
    if (version == 3 && (flags & 0x80) != 0) {
        // Sizes count the bytes before the zero after each 0xFF was added.
        for (std::size_t i = 0; i < body.size(); ++i) {
            resynchronised += body[i];
            if (static_cast<unsigned char>(body[i]) == 0xFF && i + 1 < body.size() && body[i + 1] == '\0')
                ++i;
        }
        body = resynchronised;
    }
    std::size_t at = 0;
    if ((flags & 0x40) != 0) {
        if (body.size() < 4)
            return false;
        const auto extended = version == 3 ? std::optional(4 + BigEndianSize(body)) : SyncSafeSize(body);
        if (!extended || *extended > body.size())
            return false;
        at = *extended;
    }
    // Where a frame of `size` bytes at `at` ends, when the next thing there can follow it.
    const auto fits = [&](std::optional<std::size_t> size) {
        if (!size || *size == 0 || *size > body.size() - at - kFrameHeaderSize)
            return false;
        const std::size_t next = at + kFrameHeaderSize + *size;
        return next == body.size() || body[next] == '\0' ||
               (body.size() - next >= 4 && IsFrameName(body.substr(next, 4)));
    };
    while (at < body.size()) {
        if (body[at] == '\0')
            return body.substr(at).find_first_not_of('\0') == std::string_view::npos;
        if (body.size() - at < kFrameHeaderSize || !IsFrameName(body.substr(at, 4)))
            return false;
        const std::string_view size = body.substr(at + 4, 4);
        // Some taggers write plain sizes in 2.4 tags; readers take whichever leads on.
        std::optional<std::size_t> frameSize = version == 3 ? std::optional(BigEndianSize(size)) : SyncSafeSize(size);
        if (!fits(frameSize) && version == 4)
            frameSize = BigEndianSize(size);
        if (!fits(frameSize))
            return false;
        at += kFrameHeaderSize + *frameSize;
    }
    return true;
}

std::optional<std::string> ConvertId3v2Tag(std::string_view tag, ConversionStream& stream,
                                           platform::LegacyCodec& legacy) {
    TagLib::ByteVectorStream io(TagLib::ByteVector(tag.data(), static_cast<unsigned>(tag.size())));
    TagLib::MPEG::File file(&io, TagLib::ID3v2::FrameFactory::instance(), false);
    TagLib::ID3v2::Tag* id3 = file.isValid() ? file.ID3v2Tag(false) : nullptr;
    if (id3 == nullptr)
        return std::nullopt;
    const unsigned version = id3->header()->majorVersion();
    if (version != 3 && version != 4)
        return std::nullopt;
    const auto unicode = version == 4 ? TagLib::String::UTF8 : TagLib::String::UTF16;

    FrameConverter converter(stream, legacy);
    bool changed = false;
    for (TagLib::ID3v2::Frame* frame : id3->frameList()) {
        if (auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame)) {
            TagLib::StringList values = user->fieldList();
            if (converter.Convert(values, user->textEncoding() == TagLib::String::Latin1)) {
                user->setTextEncoding(unicode);
                user->setText(values);
                changed = true;
            }
        } else if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame)) {
            if (IsKeptFrame(text->frameID()))
                continue;
            TagLib::StringList fields = text->fieldList();
            if (converter.Convert(fields, text->textEncoding() == TagLib::String::Latin1)) {
                text->setTextEncoding(unicode);
                text->setText(fields);
                changed = true;
            }
        } else if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame)) {
            if (auto converted =
                    converter.Convert(comment->text(), comment->textEncoding() == TagLib::String::Latin1)) {
                comment->setTextEncoding(unicode);
                comment->setText(*converted);
                changed = true;
            }
        } else if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame)) {
            if (auto converted = converter.Convert(lyrics->text(), lyrics->textEncoding() == TagLib::String::Latin1)) {
                lyrics->setTextEncoding(unicode);
                lyrics->setText(*converted);
                changed = true;
            }
        }
    }
    if (!changed)
        return std::nullopt;
    const TagLib::ByteVector rendered = id3->render(version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
    return std::string(rendered.data(), rendered.size());
}

} // namespace zelvano::files
