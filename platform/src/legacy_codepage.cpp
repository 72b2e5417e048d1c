// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/legacy_codepage.h"

#include "zelvano/core/unicode.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <utility>

namespace zelvano::platform {
namespace {

struct LocaleCodePage {
    std::string_view language;
    std::string_view codePage;
};

// Windows ANSI code pages by language (and, for Chinese, territory).
constexpr std::array<LocaleCodePage, 34> kCodePages = {{
    {"ru", "CP1251"},   {"uk", "CP1251"},   {"be", "CP1251"}, {"bg", "CP1251"},   {"sr", "CP1251"},   {"mk", "CP1251"},
    {"he", "CP1255"},   {"el", "CP1253"},   {"tr", "CP1254"}, {"ar", "CP1256"},   {"fa", "CP1256"},   {"lt", "CP1257"},
    {"lv", "CP1257"},   {"et", "CP1257"},   {"vi", "CP1258"}, {"th", "CP874"},    {"pl", "CP1250"},   {"cs", "CP1250"},
    {"sk", "CP1250"},   {"hu", "CP1250"},   {"hr", "CP1250"}, {"sl", "CP1250"},   {"ro", "CP1250"},   {"ja", "CP932"},
    {"zh_CN", "CP936"}, {"zh_SG", "CP936"}, {"ko", "CP949"},  {"zh_TW", "CP950"}, {"zh_HK", "CP950"}, {"zh", "CP936"},
    {"iw", "CP1255"},   {"sh", "CP1250"},   {"bs", "CP1250"}, {"kk", "CP1251"},
}};

constexpr char16_t kReplacement = 0xFFFD;

// iconv speaks UTF-16LE bytes; the codec's callers speak code units.
char16_t LittleEndianUnit(const char* bytes) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8));
}

void AppendLittleEndianUnits(const char* bytes, std::size_t size, std::u16string& out) {
    for (std::size_t i = 0; i + 1 < size; i += 2)
        out.push_back(LittleEndianUnit(bytes + i));
}

std::string LittleEndianBytes(std::u16string_view units) {
    std::string bytes(units.size() * 2, '\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    return bytes;
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (Valid())
            iconv_close(cd_);
    }
    Iconv(Iconv&& other) noexcept : cd_(std::exchange(other.cd_, reinterpret_cast<iconv_t>(-1))) {}
    Iconv& operator=(Iconv&&) = delete;
    Iconv(const Iconv&) = delete;
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return cd_; }
    void Reset() const { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

} // namespace

std::string CodePageForLocale(std::string_view locale) {
    const auto cut = locale.find_first_of(".@");
    const std::string_view name = locale.substr(0, cut);
    for (const auto& entry : kCodePages) {
        if (entry.language.size() > 2 && name == entry.language)
            return std::string(entry.codePage);
    }
    const std::string_view language = name.substr(0, name.find('_'));
    for (const auto& entry : kCodePages) {
        if (language == entry.language)
            return std::string(entry.codePage);
    }
    return "CP1252";
}

std::string LegacyCodePageName() {
    if (const char* forced = std::getenv("ZELVANO_CODEPAGE"); forced != nullptr && *forced != '\0')
        return forced;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            return CodePageForLocale(value);
        }
    }
    return "CP1252";
}

struct LegacyCodec::Impl {
    std::string name;
    Iconv toUtf16;
    Iconv fromUtf16;
    std::string pendingBytes;    // the start of a multi-byte character
    std::u16string pendingUnits; // a high surrogate waiting for its pair
    // Bytes 0x80-0x9F that a single-byte code page leaves undefined. Windows reads such a
    // byte as the C1 control of the same value and writes that control back as the byte,
    // so a byte never defined in the page still survives a round trip (CP1251 0x98).
    std::array<bool, 256> controlByte{};
    std::size_t unmappable = 0;

    Impl(std::string codePage)
        : name(std::move(codePage)), toUtf16("UTF-16LE", name.c_str()), fromUtf16(name.c_str(), "UTF-16LE") {}

    // Finds the undefined C1 bytes when every byte is a whole character on its own; a
    // multi-byte code page (a byte that starts a longer character) keeps none.
    void FindControlBytes() {
        std::array<bool, 256> undefined{};
        for (unsigned value = 0; value < 256; ++value) {
            char byte = static_cast<char>(value);
            char* in = &byte;
            std::size_t inLeft = 1;
            std::array<char, 16> buffer{};
            char* o = buffer.data();
            std::size_t oLeft = buffer.size();
            const std::size_t r = iconv(toUtf16.Get(), &in, &inLeft, &o, &oLeft);
            const int error = errno;
            toUtf16.Reset();
            if (r != static_cast<std::size_t>(-1))
                continue;
            if (error != EILSEQ)
                return; // EINVAL: the byte begins a longer character
            undefined[value] = true;
        }
        for (unsigned value = 0x80; value <= 0x9F; ++value)
            controlByte[value] = undefined[value];
    }

    bool IsControlByte(unsigned char byte) const { return controlByte[byte]; }
    bool IsControlUnit(char16_t unit) const { return unit >= 0x80 && unit <= 0x9F && controlByte[unit]; }
};

LegacyCodec::LegacyCodec(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LegacyCodec::~LegacyCodec() = default;
LegacyCodec::LegacyCodec(LegacyCodec&&) noexcept = default;
LegacyCodec& LegacyCodec::operator=(LegacyCodec&&) noexcept = default;

std::optional<LegacyCodec> LegacyCodec::Open(const std::string& codePage) {
    auto impl = std::make_unique<Impl>(codePage);
    if (!impl->toUtf16.Valid() || !impl->fromUtf16.Valid())
        return std::nullopt;
    impl->FindControlBytes();
    return LegacyCodec(std::move(impl));
}

const std::string& LegacyCodec::Name() const {
    return impl_->name;
}

std::size_t LegacyCodec::Unmappable() const {
    return impl_->unmappable;
}

void LegacyCodec::Decode(std::string_view bytes, std::u16string& out) {
    std::string input = std::move(impl_->pendingBytes);
    impl_->pendingBytes.clear();
    input.append(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::array<char, 16384> buffer{};
    while (inLeft > 0) {
        char* o = buffer.data();
        std::size_t oLeft = buffer.size();
        const std::size_t r = iconv(impl_->toUtf16.Get(), &in, &inLeft, &o, &oLeft);
        const auto produced = static_cast<std::size_t>(o - buffer.data());
        AppendLittleEndianUnits(buffer.data(), produced, out);
        if (r != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        if (errno == EINVAL) { // a character continues in the next chunk
            impl_->pendingBytes.assign(in, inLeft);
            break;
        }
        // EILSEQ: a byte the code page does not define.
        const auto byte = static_cast<unsigned char>(*in);
        out.push_back(impl_->IsControlByte(byte) ? static_cast<char16_t>(byte) : kReplacement);
        ++in;
        --inLeft;
        impl_->toUtf16.Reset();
    }
}

void LegacyCodec::FinishDecode(std::u16string& out) {
    if (!impl_->pendingBytes.empty())
        out.push_back(kReplacement);
    impl_->pendingBytes.clear();
    impl_->toUtf16.Reset();
}

void LegacyCodec::Encode(std::u16string_view text, std::string& out) {
    std::u16string units = std::move(impl_->pendingUnits);
    impl_->pendingUnits.clear();
    units.append(text);
    std::string input = LittleEndianBytes(units);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::array<char, 16384> buffer{};
    while (inLeft > 0) {
        char* o = buffer.data();
        std::size_t oLeft = buffer.size();
        const std::size_t r = iconv(impl_->fromUtf16.Get(), &in, &inLeft, &o, &oLeft);
        out.append(buffer.data(), static_cast<std::size_t>(o - buffer.data()));
        if (r != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        if (errno == EINVAL) { // a high surrogate at the end of the chunk
            AppendLittleEndianUnits(in, inLeft, impl_->pendingUnits);
            break;
        }
        // EILSEQ: the code page cannot hold this character (or it is a lone surrogate).
        const char16_t unit = LittleEndianUnit(in);
        const bool control = impl_->IsControlUnit(unit);
        out.push_back(control ? static_cast<char>(unit) : '?');
        if (!control)
            ++impl_->unmappable;
        // A surrogate pair is one character and one "?"; a lone surrogate is one unit and one
        // "?", and the character after it is written as usual.
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 4 && LittleEndianUnit(in + 2) >= 0xDC00 &&
                          LittleEndianUnit(in + 2) <= 0xDFFF;
        const std::size_t skip = pair ? 4 : 2;
        in += skip;
        inLeft -= skip;
        impl_->fromUtf16.Reset();
    }
}

void LegacyCodec::FinishEncode(std::string& out) {
    if (!impl_->pendingUnits.empty()) {
        out.push_back('?');
        ++impl_->unmappable;
    }
    impl_->pendingUnits.clear();
    // Stateful encodings end in their initial shift state.
    std::array<char, 64> buffer{};
    char* o = buffer.data();
    std::size_t oLeft = buffer.size();
    iconv(impl_->fromUtf16.Get(), nullptr, nullptr, &o, &oLeft);
    out.append(buffer.data(), static_cast<std::size_t>(o - buffer.data()));
}

std::u16string LegacyCodec::DecodeAll(std::string_view bytes) {
    std::u16string out;
    Decode(bytes, out);
    FinishDecode(out);
    return out;
}

std::string LegacyCodec::EncodeAll(std::u16string_view text) {
    std::string out;
    Encode(text, out);
    FinishEncode(out);
    return out;
}

std::u16string DecodeEightBitText(std::string_view bytes, LegacyCodec& legacy) {
    if (!core::FindInvalidUtf8(bytes))
        return core::Utf8ToUtf16(bytes);
    return legacy.DecodeAll(bytes);
}

} // namespace zelvano::platform
