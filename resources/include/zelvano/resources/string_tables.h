// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The interface-language string tables: English and Russian compiled in from the
// language files, Translit derived from Russian, and the lookup with its fallbacks.
//
// Every text the user sees is found by a string set and a 16-bit id. An interface
// language is a LANGID (primary language in the low 10 bits, sublanguage above), as
// the settings keep it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvano::resources {

using LanguageId = std::uint16_t;

// Before the settings are read the language is 0: the user's default language.
inline constexpr LanguageId kLanguageUserDefault = 0x0000;
// The language-neutral id, also standing for the user's default language.
inline constexpr LanguageId kLanguageNeutral = 0x0400;
inline constexpr LanguageId kLanguageEnglish = 0x0409;
inline constexpr LanguageId kLanguageRussian = 0x0419;
// Offered in the options but without tables of its own.
inline constexpr LanguageId kLanguageBelarusian = 0x0423;
// Russian written in Latin letters (Russian with sublanguage 5).
inline constexpr LanguageId kLanguageTranslit = 0x1419;

enum class StringSet : std::uint8_t {
    Message, // application name, command prompts ("prompt\ntooltip"), messages
    Control, // control texts, window captions, menu item texts, "\n"-separated item lists
    Popup,   // popup-menu titles by menu id, "\n"-separated, depth first
};

// The identifier of one language's set: L, L + 0xC000 and L + 0xC400, modulo 0x10000
// (0xC409, 0xC809 for English's control and popup sets).
constexpr std::uint16_t StringSetIdentifier(LanguageId language, StringSet set) {
    switch (set) {
    case StringSet::Control:
        return static_cast<std::uint16_t>(language + 0xC000u);
    case StringSet::Popup:
        return static_cast<std::uint16_t>(language + 0xC400u);
    case StringSet::Message:
        break;
    }
    return language;
}

// One language's strings, all three sets.
class StringTable {
public:
    void Set(StringSet set, std::uint16_t id, std::u16string text);
    // The string, or nullptr when the table has none with this id.
    const std::u16string* Find(StringSet set, std::uint16_t id) const;
    std::size_t Size() const { return strings_.size(); }
    std::size_t Count(StringSet set) const;

    struct Key {
        StringSet set;
        std::uint16_t id;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    // All keys, ordered by set, then id.
    std::vector<Key> Keys() const;

private:
    std::map<Key, std::u16string> strings_;
};

// The built-in table of exactly `language` (English, Russian or Translit); nullptr for
// every other id, Belarusian included. Translit is computed once, on first use, from the
// Russian table with the built-in Standard profile, bottom to top.
const StringTable* BuiltinStringTable(LanguageId language);

// The language a POSIX locale name stands for: "ru..." Russian, "be..." Belarusian,
// anything else (including "C", "POSIX" and an empty name) English.
LanguageId LanguageFromLocaleName(std::string_view localeName);
// The user's default language: from the first set and non-empty of LC_ALL,
// LC_MESSAGES and LANG.
LanguageId UserDefaultLanguage();

// The strings of one interface language with its fallbacks. A string is looked up in
// the wanted language's table, then in the user's default language's, then in English;
// it does not exist if none has it. Languages 0 and 0x0400 stand for the user's default.
class InterfaceStrings {
public:
    // The built-in tables; the user's default language comes from the locale.
    explicit InterfaceStrings(LanguageId language);
    InterfaceStrings(LanguageId language, LanguageId userDefault);
    // Own tables, searched in order (tests and tools). Null pointers are skipped.
    explicit InterfaceStrings(std::vector<const StringTable*> chain);

    // The language whose table is searched first (0 and 0x0400 resolved).
    LanguageId Language() const { return language_; }

    std::optional<std::u16string> LoadStringUtf16(StringSet set, std::uint16_t id) const;
    std::optional<std::string> LoadString(StringSet set, std::uint16_t id) const;

private:
    LanguageId language_ = kLanguageEnglish;
    std::vector<const StringTable*> chain_;
};

// A command's status-bar prompt and its tooltip: the parts before and after the first
// "\n" of the message-set string with the command's id (the tooltip is empty when the
// string has no "\n"); nothing when the string does not exist.
std::optional<std::u16string> CommandPrompt(const InterfaceStrings& strings, std::uint16_t commandId);
std::optional<std::u16string> CommandTooltip(const InterfaceStrings& strings, std::uint16_t commandId);

// Single lookups with the built-in tables.
std::optional<std::string> LoadString(LanguageId language, StringSet set, std::uint16_t id);
std::optional<std::u16string> LoadStringUtf16(LanguageId language, StringSet set, std::uint16_t id);

} // namespace zelvano::resources
