// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The legacy code page: the Windows ANSI code page of the user's locale, used for 8-bit
// data (text files without a byte-order mark, ID3v1 tag fields, profile files exported
// without Unicode). Conversions go through glibc iconv.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano::platform {

// The code page for a locale name such as "ru_RU.UTF-8" ("CP1251"); "CP1252" for any
// locale without a Cyrillic, Greek, ... Windows code page of its own.
std::string CodePageForLocale(std::string_view locale);

// ZELVANO_CODEPAGE when set and non-empty, else the code page of the user's locale
// (LC_ALL, then LC_CTYPE, then LANG).
std::string LegacyCodePageName();

// Converts between one legacy code page and UTF-16, a chunk at a time: a multi-byte
// character split between two chunks is joined. Decoding never fails: a byte sequence the
// code page does not define becomes U+FFFD, except that in a single-byte code page an
// undefined byte 0x80-0x9F is the C1 control of the same value, both ways, as on Windows.
// Encoding writes "?" for a character the code page cannot hold.
class LegacyCodec {
public:
    // Nothing when iconv does not know the name.
    static std::optional<LegacyCodec> Open(const std::string& codePage);
    ~LegacyCodec();
    LegacyCodec(LegacyCodec&&) noexcept;
    LegacyCodec& operator=(LegacyCodec&&) noexcept;

    const std::string& Name() const;

    // How many characters Encode has written as "?" since the codec was opened, because the
    // code page cannot hold them.
    std::size_t Unmappable() const;

    void Decode(std::string_view bytes, std::u16string& out);
    void FinishDecode(std::u16string& out);
    void Encode(std::u16string_view text, std::string& out);
    void FinishEncode(std::string& out);

    // Whole-string forms.
    std::u16string DecodeAll(std::string_view bytes);
    std::string EncodeAll(std::u16string_view text);

private:
    struct Impl;
    explicit LegacyCodec(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// 8-bit data as the program reads it: bytes that are valid UTF-8 are UTF-8, anything else
// is the legacy code page.
std::u16string DecodeEightBitText(std::string_view bytes, LegacyCodec& legacy);

} // namespace zelvano::platform
