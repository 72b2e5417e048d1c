// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The profile text format shared by profile files and export/import, the pair and
// ignore-text lines shared with the registry form, and the repair of unread parts.
//
// File form, every line ended by CR LF:
//   [Lang] / LangTop=... / LangBottom=... / [Translation] / one pair line per row /
//   [Ignore] / BeginTop=... / EndTop=... / BeginBottom=... / EndBottom=... /
//   [IgnoreText] / one ignore-text line per entry /
//   [Context] / one context line per context row (the section only when there are any)
// A pair line is top + separator + bottom, an ignore-text line is text + separator; the
// separator says the directions: 3 " -> <- ", 1 " -> ", 2 " <- ", 0 nothing. A context line
// is "+" (after one of) or "-" (after none of), the characters, a TAB and a pair line.
// Nothing is escaped. The context section comes last: a reader that does not know it
// takes it for the end of the ignore-text list and reads the profile without it.

#include "zelvano/core/profile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano::storage {

// A set of the four parts of a profile, as a 4-bit mask; readers return the parts they
// could not read.
using ProfileParts = std::uint32_t;
namespace ProfilePart {
inline constexpr ProfileParts None = 0;
inline constexpr ProfileParts Languages = 1;
inline constexpr ProfileParts Translation = 2;
inline constexpr ProfileParts IgnoreMarkers = 4;
inline constexpr ProfileParts IgnoreText = 8;
inline constexpr ProfileParts All = 15;
} // namespace ProfilePart

// Resets each part in `unread` to the built-in default of `slot`, in the order languages,
// translation, markers, ignore text.
void RepairProfile(std::size_t slot, ProfileParts unread, core::Profile& profile);

// The separator of a directions word (its two low bits).
std::u16string_view SeparatorFor(std::uint32_t directions);

std::u16string FormatPairLine(const core::TranslationPair& pair);
std::u16string FormatIgnoreTextLine(const core::IgnoreTextEntry& entry);
// Nothing when the line holds none of the three separators.
std::optional<core::TranslationPair> ParsePairLine(std::u16string_view line);
std::optional<core::IgnoreTextEntry> ParseIgnoreTextLine(std::u16string_view line);
std::u16string FormatContextLine(const core::ContextRow& row);
// Nothing without the leading "+" or "-", the TAB, or a separator after it.
std::optional<core::ContextRow> ParseContextLine(std::u16string_view line);

// The whole profile in the file form (language names widened from UTF-8).
std::u16string FormatProfileText(const core::Profile& profile);

// Reads decoded file text (up to its first NUL) into the empty `profile`; returns the
// parts not read. A last line without its CR LF is not a line.
ProfileParts ReadProfileText(std::u16string_view text, core::Profile& profile);

// The text of a profile file's bytes: UTF-16LE after FF FE (an odd last byte dropped);
// otherwise valid UTF-8 as UTF-8 and anything else in the legacy code page
// (`legacyCodePage`, empty for the user's). The text ends at its first NUL.
std::u16string DecodeProfileFile(std::string_view bytes, const std::string& legacyCodePage = {});

// UTF-16LE bytes of code units, and code units of UTF-16LE bytes (an odd last byte dropped).
std::string Utf16LeBytes(std::u16string_view units);
std::u16string UnitsFromUtf16Le(std::string_view bytes);

} // namespace zelvano::storage
