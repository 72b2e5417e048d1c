// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The content step: converts the text of one file as a stream, so memory stays bounded by
// the chunk size whatever the file's size.
//
// The encoding is decided once, from the whole file, before anything is converted: a file
// that starts with FF FE is UTF-16LE, with FE FF UTF-16BE, with EF BB BF UTF-8 (each keeps its
// mark); any other file is UTF-8 when all of it is valid UTF-8 and the legacy code page
// otherwise. The whole file is then converted and written back in that one encoding. A file
// that is not text, or whose bytes fit no single encoding, is left as it is: one that starts
// with the signature of a binary format (audio, images, archives, programs), holds a NUL or a
// control character text does not hold (UTF-16 with its mark holds zero bytes, but no NUL
// character), is UTF-16 that does not decode (a lone surrogate, an odd byte at the end),
// declares UTF-8 with its mark but holds a byte that is not UTF-8, or mixes UTF-8 letters with
// bytes that are not UTF-8 (converting such a file in either reading damages the other part).

#include "safe_replace.h"

#include "zelvano/core/engine.h"
#include "zelvano/core/unicode.h"
#include "zelvano/platform/legacy_codepage.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace zelvano::files {

enum class TextEncoding { Utf16Le, Utf16Be, Utf8, Legacy };

// What a file holds, read whole.
struct TextKind {
    TextEncoding encoding = TextEncoding::Utf8;
    std::string notConverted; // why the file is no text to convert; empty when it is one
    std::string error;        // a read failure
};

class ContentConverter {
public:
    // `stream` converts with the run's profile, direction and switches.
    ContentConverter(core::ConversionStream& stream, platform::LegacyCodec& legacy);

    // Reads the file open as `source` (of `size` bytes when opened) from its start to its end
    // and decides its encoding.
    TextKind Classify(int source, off_t size);

    struct Result {
        bool changed = false; // the converted text differs from the text read
        std::string error;    // a read or write failure; nothing was changed then
        // Legacy text only: how many converted characters the code page cannot hold. Such a
        // file is not to be rewritten, as they would become "?".
        std::size_t unmappable = 0;
    };

    // The code page legacy text is read and written in from now on.
    void UseLegacy(platform::LegacyCodec& legacy) { legacy_ = &legacy; }

    // Converts the file open as `source`, which Classify found to be text in `encoding`. With a
    // `target`, writes the complete new content there; the caller puts it in place only when the
    // text changed. Without one only finds out whether the text changes, writing nothing and
    // converting no further than the first difference (legacy text to its end, to find what
    // its code page cannot hold).
    Result Convert(int source, off_t size, TextEncoding encoding, ReplacementFile* target);

private:
    // Converts the decoded text, compares it with the converted text and appends the encoded
    // result to the output; `textEnds` when this was the text's last piece.
    void Take(TextEncoding encoding, bool textEnds);
    bool Flush(ReplacementFile* target, Result& result);
    void ResetState();
    void SizeBuffer(off_t size);

    core::ConversionStream& stream_;
    platform::LegacyCodec* legacy_;
    std::vector<char> buffer_;
    std::u16string decoded_;
    std::u16string converted_;
    std::string output_;
    core::Utf8StreamDecoder utf8Decoder_;
    core::Utf8StreamEncoder utf8Encoder_;

    // Compares the converted text with the text read, as both arrive.
    std::u16string unmatched_; // text read that no converted text was compared with yet
    std::size_t matched_ = 0;  // the compared prefix of `unmatched_`
    bool changed_ = false;
};

} // namespace zelvano::files
