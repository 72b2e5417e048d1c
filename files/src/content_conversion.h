#pragma once
// The content step: converts the text of one file as a stream, so memory stays bounded by
// the chunk size whatever the file's size.
//
// A file that starts with FF FE is UTF-16LE and keeps the mark; any other file is UTF-8 when
// its text is valid UTF-8 (a UTF-8 byte-order mark is kept as it is) and the legacy code page
// otherwise, and is written back in the same encoding. The text ends at the first NUL
// character; from there on the bytes are copied unchanged, and holes of a sparse file stay
// holes.

#include "safe_replace.h"

#include "zelvano/core/engine.h"
#include "zelvano/core/unicode.h"
#include "zelvano/platform/legacy_codepage.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace zelvano::files {

class ContentConverter {
public:
    // `stream` converts with the run's profile, direction and switches.
    ContentConverter(ConversionStream& stream, platform::LegacyCodec& legacy);

    struct Result {
        bool changed = false; // the converted text differs from the text read
        std::string error;    // a read or write failure; nothing was changed then
    };

    // Reads the file open as `source` (of `size` bytes when opened) from its start. With a `target`, writes the
    // complete new content there; the caller puts it in place only when the text changed. Without one only finds out
    // whether the text changes, writing nothing and reading no further than the end of the text (and converting no
    // further than the first difference): so a file with nothing to convert is never copied.
    Result Convert(int source, off_t size, ReplacementFile* target);

private:
    enum class Form { Detect, Utf16Le, Utf8, Legacy };
    enum class PassEnd { Done, NotUtf8, Failed };

    PassEnd Pass(Form form, int source, off_t size, ReplacementFile* target, Result& result);
    // Converts the decoded text, compares it with the converted text and appends the encoded
    // result to the output; `textEnds` when this was the text's last piece.
    void Take(Form form, bool textEnds);
    bool Flush(ReplacementFile* target, Result& result);
    // Copies the bytes from `from` to `size` after the text as they are, leaving out holes.
    bool CopyTail(int source, off_t from, off_t size, ReplacementFile& target, Result& result);
    void ResetState();

    ConversionStream& stream_;
    platform::LegacyCodec& legacy_;
    std::vector<char> buffer_;
    std::u16string decoded_;
    std::u16string converted_;
    std::string output_;
    off_t written_ = 0; // what the target holds so far
    Utf8StreamDecoder utf8Decoder_;
    Utf8StreamEncoder utf8Encoder_;

    // Compares the converted text with the text read, as both arrive.
    std::u16string unmatched_; // text read that no converted text was compared with yet
    std::size_t matched_ = 0;  // the compared prefix of `unmatched_`
    bool changed_ = false;
};

} // namespace zelvano::files
