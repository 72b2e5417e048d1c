// SPDX-License-Identifier: GPL-3.0-or-later
#include "code_page_corpus.h"

#include "zelvano/core/unicode.h"
#include "zelvano/platform/legacy_codepage.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <iconv.h>
#include <optional>
#include <random>
#include <utility>

namespace zelvano::test {
namespace {

constexpr const char* kWordLists = "/usr/share/hunspell/";

struct Language {
    const char* name;
    const char* dictionary;
    std::vector<std::string> encodings;
};

// Each language in every code page that can write it: Ukrainian needs і, ї, є, which KOI8-R
// and CP866 lack.
const std::vector<Language>& Languages() {
    static const std::vector<Language> languages = {
        {"ru", "ru_RU", {"CP1251", "KOI8-R", "KOI8-U", "CP866", "ISO-8859-5", "UTF-8", "UTF-16LE", "UTF-16BE"}},
        {"uk", "uk_UA", {"CP1251", "KOI8-U", "ISO-8859-5", "UTF-8"}},
        {"bg", "bg_BG", {"CP1251", "KOI8-R", "KOI8-U", "CP866", "ISO-8859-5"}},
        {"en", "en_US", {"CP1252", "ISO-8859-1", "ASCII", "UTF-16LE", "UTF-16BE"}},
        {"de", "de_DE", {"CP1252", "ISO-8859-1", "UTF-8", "UTF-16LE"}},
        {"fr", "fr_FR", {"CP1252", "ISO-8859-1", "UTF-8"}},
    };
    return languages;
}

// Encodes with iconv; nothing when the code page cannot hold every character.
std::optional<std::string> Encode(std::u16string_view text, const std::string& encoding) {
    if (encoding == "UTF-8")
        return core::Utf16ToUtf8(text);
    if (encoding == "UTF-16LE" || encoding == "UTF-16BE")
        return core::Utf16Bytes(text, encoding == "UTF-16BE");
    const std::string name = encoding == "ASCII" ? "US-ASCII" : encoding;
    iconv_t cd = iconv_open(name.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string input = core::Utf16ToUtf8(text);
    std::string out(input.size() * 4 + 4, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* o = out.data();
    std::size_t oLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - oLeft);
    return out;
}

char16_t Capital(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x430 && c <= 0x44F))
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 0x50);
    if (c == 0x491)
        return 0x490;
    return c;
}

bool IsWordCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x400 && c <= 0x4FF) || c == u'\'';
}

std::vector<std::u16string> ReadWords(const std::string& dictionary, std::string& error) {
    std::ifstream in(std::string(kWordLists) + dictionary + ".dic");
    if (!in) {
        error = std::string(kWordLists) + dictionary + ".dic is missing (scripts/setup.sh installs it)";
        return {};
    }
    std::vector<std::u16string> words;
    std::string line;
    std::getline(in, line); // the count
    while (std::getline(in, line)) {
        const std::string word = line.substr(0, line.find_first_of("/\t "));
        if (word.empty() || core::FindInvalidUtf8(word))
            continue;
        std::u16string text = core::Utf8ToUtf16(word);
        bool letters = true;
        for (const char16_t c : text)
            letters = letters && IsWordCharacter(c);
        if (letters && text.front() != u'\'')
            words.push_back(std::move(text));
    }
    return words;
}

class TextMaker {
public:
    TextMaker(std::vector<std::u16string> words, std::uint32_t seed) : words_(std::move(words)), random_(seed) {}

    // Sentences up to `bytes` bytes in `encoding`, cut after a whole word.
    std::u16string Sentences(const std::string& encoding, std::size_t bytes) {
        std::u16string text;
        std::size_t used = 0;
        std::size_t inSentence = 0;
        std::size_t sentenceLength = Pick(4, 12);
        for (int tries = 0; tries < 1000; ++tries) {
            std::u16string piece;
            std::u16string word = words_[Pick(0, words_.size() - 1)];
            if (inSentence == 0) {
                if (!text.empty())
                    piece += u' ';
                word[0] = Capital(word[0]);
            } else {
                piece += Pick(0, 6) == 0 ? u", " : u" ";
            }
            piece += word;
            if (inSentence + 1 == sentenceLength)
                piece += u'.';
            if (text.empty() && piece.front() == u' ')
                piece.erase(0, 1);
            const auto encoded = Encode(piece, encoding);
            if (!encoded)
                continue; // a word the code page cannot hold
            if (used + encoded->size() > bytes)
                break;
            used += encoded->size();
            text += piece;
            if (++inSentence == sentenceLength) {
                inSentence = 0;
                sentenceLength = Pick(4, 12);
            }
        }
        return text;
    }

    // One tag text of 10 to 40 bytes: a title of one to five words, its first letter a capital.
    std::u16string TagText(const std::string& encoding) {
        for (;;) {
            const std::size_t limit = Pick(10, 40);
            std::u16string text = Sentences(encoding, limit);
            if (!text.empty() && text.back() == u'.')
                text.pop_back();
            const auto encoded = Encode(text, encoding);
            if (encoded && encoded->size() >= 10)
                return text;
        }
    }

    std::size_t Pick(std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random_);
    }

private:
    std::vector<std::u16string> words_;
    std::mt19937 random_;
};

} // namespace

std::string DecideEncoding(platform::CodePageDetector& detector, const std::string& bytes,
                           const std::string& fallback) {
    if (bytes.find('\0') != std::string::npos) {
        switch (platform::Utf16WithoutMark(bytes)) {
        case platform::Utf16Order::LittleEndian:
            return "UTF-16LE";
        case platform::Utf16Order::BigEndian:
            return "UTF-16BE";
        case platform::Utf16Order::None:
            return "not text";
        }
    }
    if (!core::FindInvalidUtf8(bytes))
        return "UTF-8";
    return detector.Detect(bytes, fallback).codePage;
}

std::optional<std::u16string> DecodeAs(const std::string& bytes, const std::string& encoding) {
    if (encoding == "UTF-8" || encoding == "ASCII" || encoding == "US-ASCII") {
        if (core::FindInvalidUtf8(bytes))
            return std::nullopt;
        return core::Utf8ToUtf16(bytes);
    }
    if (encoding == "UTF-16LE" || encoding == "UTF-16BE") {
        std::u16string out;
        const bool big = encoding == "UTF-16BE";
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            out.push_back(static_cast<char16_t>(big ? (a << 8 | b) : (b << 8 | a)));
        }
        return out;
    }
    auto codec = platform::LegacyCodec::Open(encoding);
    if (!codec)
        return std::nullopt;
    return codec->DecodeAll(bytes);
}

bool IsCyrillicEncoding(const std::string& encoding) {
    return encoding == "CP1251" || encoding == "KOI8-R" || encoding == "KOI8-U" || encoding == "CP866" ||
           encoding == "ISO-8859-5";
}

std::vector<CorpusSample> BuildCorpus(std::size_t perClass, std::string& error) {
    std::vector<CorpusSample> corpus;
    std::uint32_t seed = 1;
    for (const Language& language : Languages()) {
        std::vector<std::u16string> words = ReadWords(language.dictionary, error);
        if (words.empty()) {
            if (error.empty())
                error = std::string("no words in ") + language.dictionary;
            return {};
        }
        for (const std::string& encoding : language.encodings) {
            TextMaker maker(words, seed++);
            for (const char* size : {"50", "200", "2000"}) {
                for (std::size_t i = 0; i < perClass; ++i) {
                    std::u16string text = maker.Sentences(encoding, static_cast<std::size_t>(std::stoul(size)));
                    std::string bytes = *Encode(text, encoding);
                    corpus.push_back({language.name, encoding, size, std::move(bytes), std::move(text)});
                }
            }
            if (encoding.starts_with("UTF-16") || encoding == "ASCII")
                continue; // tags hold 8-bit text
            for (std::size_t i = 0; i < perClass; ++i) {
                std::u16string text;
                const std::size_t count = maker.Pick(3, 6);
                for (std::size_t tag = 0; tag < count; ++tag) {
                    if (tag > 0)
                        text += u'\n';
                    text += maker.TagText(encoding);
                }
                std::string bytes = *Encode(text, encoding);
                corpus.push_back({language.name, encoding, "tags", std::move(bytes), std::move(text)});
            }
        }
    }
    return corpus;
}

} // namespace zelvano::test
