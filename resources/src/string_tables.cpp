// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/resources/string_tables.h"

#include "builtin_string_entries.h"

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"
#include "zelvano/core/unicode.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <utility>

namespace zelvano::resources {

void StringTable::Set(StringSet set, std::uint16_t id, std::u16string text) {
    strings_.insert_or_assign(Key{set, id}, std::move(text));
}

const std::u16string* StringTable::Find(StringSet set, std::uint16_t id) const {
    const auto found = strings_.find(Key{set, id});
    return found == strings_.end() ? nullptr : &found->second;
}

std::size_t StringTable::Count(StringSet set) const {
    return static_cast<std::size_t>(
        std::count_if(strings_.begin(), strings_.end(), [set](const auto& entry) { return entry.first.set == set; }));
}

std::vector<StringTable::Key> StringTable::Keys() const {
    std::vector<Key> result;
    result.reserve(strings_.size());
    for (const auto& entry : strings_)
        result.push_back(entry.first);
    return result;
}

namespace {

StringTable TableFromEntries(std::span<const detail::BuiltinStringEntry> entries) {
    StringTable table;
    for (const auto& entry : entries)
        table.Set(entry.set, entry.id, std::u16string(entry.text));
    return table;
}

const StringTable& EnglishTable() {
    static const StringTable table =
        TableFromEntries({detail::kEnglishStringEntries, detail::kEnglishStringEntryCount});
    return table;
}

const StringTable& RussianTable() {
    static const StringTable table =
        TableFromEntries({detail::kRussianStringEntries, detail::kRussianStringEntryCount});
    return table;
}

// Translit is never stored: it is the Russian table written with the Standard profile,
// so a change to a Russian string can never leave its Latin form behind.
const StringTable& TranslitTable() {
    static const StringTable table = [] {
        const core::Profile& standard = core::BuiltinProfile(0);
        const core::ConversionSwitches switches;
        StringTable translit;
        const StringTable& russian = RussianTable();
        for (const auto& key : russian.Keys()) {
            translit.Set(
                key.set, key.id,
                core::Convert(*russian.Find(key.set, key.id), core::Direction::BottomToTop, standard, switches));
        }
        return translit;
    }();
    return table;
}

const char* NonEmptyEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

const StringTable* BuiltinStringTable(LanguageId language) {
    switch (language) {
    case kLanguageEnglish:
        return &EnglishTable();
    case kLanguageRussian:
        return &RussianTable();
    case kLanguageTranslit:
        return &TranslitTable();
    default:
        return nullptr;
    }
}

LanguageId LanguageFromLocaleName(std::string_view localeName) {
    const auto end = localeName.find_first_of("_.@");
    std::string code(localeName.substr(0, end));
    std::transform(code.begin(), code.end(), code.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (code == "ru")
        return kLanguageRussian;
    if (code == "be")
        return kLanguageBelarusian;
    return kLanguageEnglish;
}

LanguageId UserDefaultLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = NonEmptyEnvironment(name))
            return LanguageFromLocaleName(value);
    }
    return kLanguageEnglish;
}

InterfaceStrings::InterfaceStrings(LanguageId language) : InterfaceStrings(language, UserDefaultLanguage()) {}

InterfaceStrings::InterfaceStrings(LanguageId language, LanguageId userDefault) {
    if (userDefault == kLanguageUserDefault || userDefault == kLanguageNeutral)
        userDefault = kLanguageEnglish;
    language_ = language == kLanguageUserDefault || language == kLanguageNeutral ? userDefault : language;
    for (const LanguageId candidate : {language_, userDefault, kLanguageEnglish}) {
        const StringTable* table = BuiltinStringTable(candidate);
        if (table != nullptr && std::find(chain_.begin(), chain_.end(), table) == chain_.end())
            chain_.push_back(table);
    }
}

InterfaceStrings::InterfaceStrings(std::vector<const StringTable*> chain) {
    for (const StringTable* table : chain) {
        if (table != nullptr)
            chain_.push_back(table);
    }
}

std::optional<std::u16string> InterfaceStrings::LoadStringUtf16(StringSet set, std::uint16_t id) const {
    for (const StringTable* table : chain_) {
        if (const std::u16string* text = table->Find(set, id))
            return *text;
    }
    return std::nullopt;
}

std::optional<std::string> InterfaceStrings::LoadString(StringSet set, std::uint16_t id) const {
    for (const StringTable* table : chain_) {
        if (const std::u16string* text = table->Find(set, id))
            return core::Utf16ToUtf8(*text);
    }
    return std::nullopt;
}

std::optional<std::u16string> CommandPrompt(const InterfaceStrings& strings, std::uint16_t commandId) {
    auto text = strings.LoadStringUtf16(StringSet::Message, commandId);
    if (text)
        text->erase(std::min(text->find(u'\n'), text->size()));
    return text;
}

std::optional<std::u16string> CommandTooltip(const InterfaceStrings& strings, std::uint16_t commandId) {
    auto text = strings.LoadStringUtf16(StringSet::Message, commandId);
    if (text) {
        const auto lineFeed = text->find(u'\n');
        *text = lineFeed == std::u16string::npos ? std::u16string() : text->substr(lineFeed + 1);
    }
    return text;
}

std::optional<std::string> LoadString(LanguageId language, StringSet set, std::uint16_t id) {
    return InterfaceStrings(language).LoadString(set, id);
}

std::optional<std::u16string> LoadStringUtf16(LanguageId language, StringSet set, std::uint16_t id) {
    return InterfaceStrings(language).LoadStringUtf16(set, id);
}

} // namespace zelvano::resources
