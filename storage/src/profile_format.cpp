// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/storage/profile_format.h"

#include "zelvano/core/unicode.h"
#include "zelvano/platform/legacy_codepage.h"

#include <array>

namespace zelvano::storage {
namespace {

constexpr std::u16string_view kBoth = u" -> <- ";
constexpr std::u16string_view kBottomToTop = u" <- ";
constexpr std::u16string_view kTopToBottom = u" -> ";
constexpr std::u16string_view kCrLf = u"\r\n";

constexpr std::array<std::u16string_view, 4> kMarkerKeys = {u"BeginTop", u"EndTop", u"BeginBottom", u"EndBottom"};

struct Split {
    std::size_t at;
    std::size_t length;
    std::uint32_t directions;
};

// The first occurrence of the first of the three separators that the line holds.
std::optional<Split> FindSeparator(std::u16string_view line) {
    const std::array<std::pair<std::u16string_view, std::uint32_t>, 3> order = {
        {{kBoth, core::kBothDirections}, {kBottomToTop, core::kBottomToTopBit}, {kTopToBottom, core::kTopToBottomBit}}};
    for (const auto& [separator, directions] : order) {
        if (const auto at = line.find(separator); at != std::u16string_view::npos) {
            return Split{at, separator.size(), directions};
        }
    }
    return std::nullopt;
}

// The lines of a section, or nothing when its header is missing. The header is its first
// occurrence anywhere; the lines start two characters after it and end before a line that
// begins with "[" and holds "]", or at the end of the text.
std::optional<std::vector<std::u16string_view>> SectionLines(std::u16string_view text, std::u16string_view header) {
    const auto found = text.find(header);
    if (found == std::u16string_view::npos)
        return std::nullopt;
    std::vector<std::u16string_view> lines;
    std::size_t position = std::min(text.size(), found + header.size() + 2);
    for (;;) {
        const auto end = text.find(kCrLf, position);
        if (end == std::u16string_view::npos)
            break; // a last line without CR LF is not a line
        const std::u16string_view line = text.substr(position, end - position);
        if (!line.empty() && line.front() == u'[' && line.find(u']') != std::u16string_view::npos)
            break;
        lines.push_back(line);
        position = end + kCrLf.size();
    }
    return lines;
}

// Splits "key=value" at its first "="; nothing without one.
std::optional<std::pair<std::u16string_view, std::u16string_view>> KeyAndValue(std::u16string_view line) {
    const auto eq = line.find(u'=');
    if (eq == std::u16string_view::npos)
        return std::nullopt;
    return std::make_pair(line.substr(0, eq), line.substr(eq + 1));
}

} // namespace

void RepairProfile(std::size_t slot, ProfileParts unread, core::Profile& profile) {
    if ((unread & ProfilePart::Languages) != 0)
        core::ResetLanguages(slot, profile);
    if ((unread & ProfilePart::Translation) != 0)
        core::ResetTranslation(slot, profile);
    if ((unread & ProfilePart::IgnoreMarkers) != 0)
        core::ResetIgnoreMarkers(slot, profile);
    if ((unread & ProfilePart::IgnoreText) != 0)
        core::ResetIgnoreText(slot, profile);
}

std::u16string_view SeparatorFor(std::uint32_t directions) {
    switch (directions & core::kBothDirections) {
    case core::kTopToBottomBit:
        return kTopToBottom;
    case core::kBottomToTopBit:
        return kBottomToTop;
    case core::kBothDirections:
        return kBoth;
    default:
        return {};
    }
}

std::u16string FormatPairLine(const core::TranslationPair& pair) {
    std::u16string line = pair.top;
    line += SeparatorFor(pair.directions);
    line += pair.bottom;
    return line;
}

std::u16string FormatIgnoreTextLine(const core::IgnoreTextEntry& entry) {
    std::u16string line = entry.text;
    line += SeparatorFor(entry.directions);
    return line;
}

std::optional<core::TranslationPair> ParsePairLine(std::u16string_view line) {
    const auto split = FindSeparator(line);
    if (!split)
        return std::nullopt;
    return core::TranslationPair{std::u16string(line.substr(0, split->at)),
                                 std::u16string(line.substr(split->at + split->length)), split->directions};
}

std::optional<core::IgnoreTextEntry> ParseIgnoreTextLine(std::u16string_view line) {
    const auto split = FindSeparator(line);
    if (!split)
        return std::nullopt;
    return core::IgnoreTextEntry{std::u16string(line.substr(0, split->at)), split->directions};
}

std::u16string FormatContextLine(const core::ContextRow& row) {
    std::u16string line(1, row.after == core::ContextRow::After::OneOf ? u'+' : u'-');
    line += row.characters;
    line += u'\t';
    line += FormatPairLine(row.pair);
    return line;
}

std::optional<core::ContextRow> ParseContextLine(std::u16string_view line) {
    if (line.empty() || (line.front() != u'+' && line.front() != u'-'))
        return std::nullopt;
    const auto tab = line.find(u'\t');
    if (tab == std::u16string_view::npos)
        return std::nullopt;
    auto pair = ParsePairLine(line.substr(tab + 1));
    if (!pair)
        return std::nullopt;
    return core::ContextRow{line.front() == u'+' ? core::ContextRow::After::OneOf : core::ContextRow::After::NoneOf,
                            std::u16string(line.substr(1, tab - 1)), std::move(*pair)};
}

std::u16string FormatProfileText(const core::Profile& profile) {
    std::u16string text;
    const auto line = [&text](std::u16string_view a, std::u16string_view b = {}) {
        text += a;
        text += b;
        text += kCrLf;
    };
    line(u"[Lang]");
    line(u"LangTop=", core::Utf8ToUtf16(profile.LangTop));
    line(u"LangBottom=", core::Utf8ToUtf16(profile.LangBottom));
    line(u"[Translation]");
    for (const auto& pair : profile.translation)
        line(FormatPairLine(pair));
    line(u"[Ignore]");
    for (std::size_t i = 0; i < kMarkerKeys.size(); ++i) {
        text += kMarkerKeys[i];
        line(u"=", profile.markers[i]);
    }
    line(u"[IgnoreText]");
    for (const auto& entry : profile.ignoreText)
        line(FormatIgnoreTextLine(entry));
    if (!profile.contextRows.empty()) {
        line(u"[Context]");
        for (const auto& row : profile.contextRows)
            line(FormatContextLine(row));
    }
    return text;
}

ProfileParts ReadProfileText(std::u16string_view text, core::Profile& profile) {
    if (const auto nul = text.find(u'\0'); nul != std::u16string_view::npos)
        text = text.substr(0, nul);
    ProfileParts unread = ProfilePart::All;

    if (const auto lines = SectionLines(text, u"[Translation]")) {
        for (const auto l : *lines) {
            if (auto pair = ParsePairLine(l))
                profile.translation.push_back(std::move(*pair));
        }
        if (!profile.translation.empty())
            unread &= ~ProfilePart::Translation;
    }
    // Context rows belong to the translation table and are reset with it.
    if (const auto lines = SectionLines(text, u"[Context]"); lines && (unread & ProfilePart::Translation) == 0) {
        for (const auto l : *lines) {
            if (auto row = ParseContextLine(l))
                profile.contextRows.push_back(std::move(*row));
        }
    }
    if (const auto lines = SectionLines(text, u"[IgnoreText]")) {
        for (const auto l : *lines) {
            if (auto entry = ParseIgnoreTextLine(l))
                profile.ignoreText.push_back(std::move(*entry));
        }
        if (!profile.ignoreText.empty())
            unread &= ~ProfilePart::IgnoreText;
    }
    if (const auto lines = SectionLines(text, u"[Lang]")) {
        for (const auto l : *lines) {
            const auto kv = KeyAndValue(l);
            if (!kv)
                continue;
            if (kv->first == u"LangTop")
                profile.LangTop = core::Utf16ToUtf8(kv->second);
            if (kv->first == u"LangBottom")
                profile.LangBottom = core::Utf16ToUtf8(kv->second);
        }
        unread &= ~ProfilePart::Languages;
    }
    if (const auto lines = SectionLines(text, u"[Ignore]")) {
        std::array<bool, 4> found{};
        for (const auto l : *lines) {
            const auto kv = KeyAndValue(l);
            if (!kv)
                continue;
            for (std::size_t i = 0; i < kMarkerKeys.size(); ++i) {
                if (kv->first == kMarkerKeys[i]) {
                    profile.markers[i] = std::u16string(kv->second);
                    found[i] = true;
                }
            }
        }
        if (found[0] && found[1] && found[2] && found[3])
            unread &= ~ProfilePart::IgnoreMarkers;
    }
    return unread;
}

std::string Utf16LeBytes(std::u16string_view units) {
    std::string bytes(units.size() * 2, '\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    return bytes;
}

std::u16string UnitsFromUtf16Le(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return units;
}

std::u16string DecodeProfileFile(std::string_view bytes, const std::string& legacyCodePage) {
    std::u16string text;
    if (bytes.starts_with("\xFF\xFE")) {
        text = UnitsFromUtf16Le(bytes.substr(2));
    } else {
        // Only the bytes before the first NUL can be text.
        if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
            bytes = bytes.substr(0, nul);
        auto codec =
            platform::LegacyCodec::Open(legacyCodePage.empty() ? platform::LegacyCodePageName() : legacyCodePage);
        if (!codec)
            codec = platform::LegacyCodec::Open("CP1252");
        text = codec ? platform::DecodeEightBitText(bytes, *codec) : core::Utf8ToUtf16(bytes);
    }
    if (const auto nul = text.find(u'\0'); nul != std::u16string::npos)
        text.resize(nul);
    return text;
}

} // namespace zelvano::storage
