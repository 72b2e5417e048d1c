#include "content_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Writes `bytes` at `offset`, leaving out every whole block of zeros (aligned in the file):
// the file system keeps such a block as a hole.
bool WriteSparse(int fd, std::string_view bytes, off_t offset, std::string& error) {
    constexpr std::size_t kBlock = 4096;
    std::size_t runStart = 0;
    const auto writeRun = [&](std::size_t end) {
        while (runStart < end) {
            const ssize_t n =
                ::pwrite(fd, bytes.data() + runStart, end - runStart, offset + static_cast<off_t>(runStart));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = ErrorText("cannot write the converted content", n < 0 ? errno : EIO);
                return false;
            }
            runStart += static_cast<std::size_t>(n);
        }
        return true;
    };
    for (std::size_t at = 0; at < bytes.size();) {
        const auto inBlock = static_cast<std::size_t>((offset + static_cast<off_t>(at)) % static_cast<off_t>(kBlock));
        const std::size_t length = std::min(bytes.size() - at, kBlock - inBlock);
        if (length == kBlock && bytes.substr(at, length).find_first_not_of('\0') == std::string_view::npos) {
            if (!writeRun(at))
                return false;
            runStart = at + length;
        }
        at += length;
    }
    return writeRun(bytes.size());
}

// Where the text of a UTF-16LE chunk ends: the first zero unit, or a last odd byte of zero.
std::size_t Utf16TextEnd(std::string_view chunk) {
    std::size_t i = 0;
    for (; i + 1 < chunk.size(); i += 2) {
        if (chunk[i] == '\0' && chunk[i + 1] == '\0')
            return i;
    }
    if (i < chunk.size() && chunk[i] == '\0')
        return i;
    return chunk.size();
}

void DecodeUtf16Le(std::string_view bytes, std::u16string& out) {
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    // A last odd byte is one character with a zero high byte.
    if (i < bytes.size())
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])));
}

void EncodeUtf16Le(std::u16string_view text, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + 2 * text.size());
    char* p = out.data() + start;
    for (const char16_t c : text) {
        *p++ = static_cast<char>(c & 0xFF);
        *p++ = static_cast<char>(c >> 8);
    }
}

} // namespace

ContentConverter::ContentConverter(ConversionStream& stream, platform::LegacyCodec& legacy)
    : stream_(stream), legacy_(legacy), buffer_(kChunk) {}

ContentConverter::Result ContentConverter::Convert(int source, off_t size, ReplacementFile* target) {
    Result result;
    Form form = Form::Detect;
    for (bool again = false;; again = true) {
        if (again && target != nullptr && !target->Restart(result.error))
            return result;
        switch (Pass(form, source, size, target, result)) {
        case PassEnd::Done:
            return result;
        case PassEnd::NotUtf8:
            form = Form::Legacy; // start again, reading the bytes in the legacy code page
            break;
        case PassEnd::Failed:
            result.changed = false;
            return result;
        }
    }
}

void ContentConverter::ResetState() {
    std::u16string discard;
    stream_.Finish(discard);
    legacy_.FinishDecode(discard);
    std::string discardBytes;
    legacy_.FinishEncode(discardBytes);
    utf8Decoder_ = {};
    utf8Encoder_ = {};
    decoded_.clear();
    converted_.clear();
    output_.clear();
    written_ = 0;
    unmatched_.clear();
    matched_ = 0;
    changed_ = false;
}

ContentConverter::PassEnd ContentConverter::Pass(Form form, int source, off_t size, ReplacementFile* target,
                                                 Result& result) {
    ResetState();
    off_t offset = 0;

    bool first = true;
    bool textEnded = false;
    for (;;) {
        std::size_t got = 0;
        if (!ReadFull(source, offset, size, buffer_, got, result.error))
            return PassEnd::Failed;
        offset += static_cast<off_t>(got);
        std::string_view chunk(buffer_.data(), got);
        if (first) {
            if (form == Form::Detect)
                form = chunk.starts_with("\xFF\xFE") ? Form::Utf16Le : Form::Utf8;
            if (form == Form::Utf16Le) {
                output_.append(chunk.substr(0, 2)); // the mark
                chunk.remove_prefix(2);
            }
            first = false;
        }
        if (!textEnded) {
            const std::size_t end = form == Form::Utf16Le ? Utf16TextEnd(chunk) : chunk.find('\0');
            const std::string_view text = chunk.substr(0, end);
            if (target == nullptr && changed_) {
                // The answer is known. Only a text read as UTF-8 is read on, as a byte further
                // on that is not UTF-8 makes it a text in the legacy code page.
                if (form != Form::Utf8)
                    break;
                if (!utf8Decoder_.Feed(text, decoded_))
                    return PassEnd::NotUtf8;
                decoded_.clear();
                if (end < chunk.size() || got < buffer_.size()) {
                    if (!utf8Decoder_.Finish())
                        return PassEnd::NotUtf8;
                    break;
                }
                continue;
            }
            switch (form) {
            case Form::Utf16Le:
                DecodeUtf16Le(text, decoded_);
                break;
            case Form::Detect: // decided by the first chunk
            case Form::Utf8:
                if (!utf8Decoder_.Feed(text, decoded_))
                    return PassEnd::NotUtf8;
                break;
            case Form::Legacy:
                legacy_.Decode(text, decoded_);
                break;
            }
            textEnded = end < chunk.size();
            if (textEnded && form == Form::Utf8 && !utf8Decoder_.Finish())
                return PassEnd::NotUtf8;
            Take(form, textEnded);
            if (textEnded) {
                chunk.remove_prefix(end); // the NUL and everything after it stay as they are
            } else {
                chunk = {};
            }
        }
        if (textEnded && target == nullptr)
            break; // the rest is kept as it is: it changes nothing
        if (textEnded) {
            // The chunk read on up to its end from the NUL: the tail starts there.
            const off_t tail = offset - static_cast<off_t>(chunk.size());
            if (!Flush(target, result) || !CopyTail(source, tail, size, *target, result))
                return PassEnd::Failed;
            break;
        }
        output_.append(chunk);
        if (output_.size() >= kFlushAt && !Flush(target, result))
            return PassEnd::Failed;
        if (got < buffer_.size())
            break;
    }
    if (!textEnded) {
        if (form == Form::Utf8 && !utf8Decoder_.Finish())
            return PassEnd::NotUtf8;
        Take(form, true);
    }
    if (!Flush(target, result))
        return PassEnd::Failed;
    result.changed = changed_ || !unmatched_.empty();
    return PassEnd::Done;
}

void ContentConverter::Take(Form form, bool textEnds) {
    if (textEnds && form == Form::Legacy)
        legacy_.FinishDecode(decoded_);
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

    switch (form) {
    case Form::Utf16Le:
        EncodeUtf16Le(converted_, output_);
        break;
    case Form::Detect:
    case Form::Utf8:
        utf8Encoder_.Feed(converted_, output_);
        if (textEnds)
            utf8Encoder_.Finish(output_);
        break;
    case Form::Legacy:
        legacy_.Encode(converted_, output_);
        if (textEnds)
            legacy_.FinishEncode(output_);
        break;
    }
    converted_.clear();
}

bool ContentConverter::Flush(ReplacementFile* target, Result& result) {
    if (target != nullptr && !WriteAll(target->Fd(), output_, "cannot write the converted content", result.error))
        return false;
    written_ += static_cast<off_t>(output_.size());
    output_.clear();
    return true;
}

bool ContentConverter::CopyTail(int source, off_t from, off_t size, ReplacementFile& target, Result& result) {
    const off_t shift = written_ - from; // the text may have changed length
    for (off_t at = from; at < size;) {
        off_t data = ::lseek(source, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole up to the end
        off_t hole = size;
        if (data < 0) {
            data = at; // a file system that cannot tell: all of it is data
        } else if (const off_t next = ::lseek(source, data, SEEK_HOLE); next >= 0) {
            hole = std::min(next, size);
        }
        for (off_t piece = data; piece < hole;) {
            const auto want = static_cast<std::size_t>(std::min<off_t>(hole - piece, static_cast<off_t>(kChunk)));
            const ssize_t n = ::pread(source, buffer_.data(), want, piece);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.error = ErrorText("cannot read the file", errno);
                return false;
            }
            if (n == 0)
                break;
            if (!WriteSparse(target.Fd(), std::string_view(buffer_.data(), static_cast<std::size_t>(n)), piece + shift,
                             result.error)) {
                return false;
            }
            piece += n;
        }
        at = hole;
    }
    // The length, and with it the holes at the end.
    if (::ftruncate(target.Fd(), size + shift) != 0) {
        result.error = ErrorText("cannot write the converted content", errno);
        return false;
    }
    written_ = size + shift;
    return true;
}

} // namespace zelvano::files
