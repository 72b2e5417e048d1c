// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/path_history.h"

#include <algorithm>

namespace zelvano::ui {
namespace {

constexpr std::string_view kHistoryKey = "Software\\Orlaso\\Zelvano\\Path";
constexpr std::string_view kApplicationKey = "Software\\Orlaso\\Zelvano";
constexpr std::string_view kHistoryKeyName = "Path";
constexpr std::string_view kEntryCount = "EntryCount";

std::string EntryName(std::size_t position) {
    return "Entry" + std::to_string(position);
}

std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

std::string CutToCharacters(std::string_view text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == characters)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

std::optional<std::string> PathHistory::Add(std::string_view path) {
    if (entries_.size() >= kMaxEntries)
        entries_.erase(entries_.begin());
    std::string entry = CutToCharacters(path, kMaxCharacters);
    if (entry.empty())
        return std::nullopt;
    const std::string folded = platform::FoldName(entry);
    std::erase_if(entries_, [&](const std::string& old) { return platform::FoldName(old) == folded; });
    entries_.push_back(entry);
    return entry;
}

bool PathHistory::Load(const platform::RegistryStore& store) {
    const platform::RegistryStore::Snapshot snapshot(store);
    const auto key = store.OpenKey(platform::RegistryStore::kRoot, kHistoryKey);
    if (!key)
        return false;
    const auto count = store.GetDword(*key, kEntryCount);
    if (!count)
        return false;
    entries_.clear();
    for (std::size_t i = std::min<std::size_t>(*count, kMaxEntries); i >= 1; --i) {
        const auto text = store.GetString(*key, EntryName(i - 1));
        if (text && !text->empty() && CharacterCount(*text) <= kMaxCharacters)
            entries_.push_back(*text);
    }
    return true;
}

bool PathHistory::Save(platform::RegistryStore& store) const {
    platform::RegistryStore::Transaction transaction(store);
    if (!transaction.Active())
        return false;
    const auto application = store.CreateKey(platform::RegistryStore::kRoot, kApplicationKey);
    if (!application)
        return false;
    store.DeleteKeyTree(*application, kHistoryKeyName);
    const auto key = store.CreateKey(*application, kHistoryKeyName);
    if (!key || !store.SetDword(*key, kEntryCount, static_cast<std::uint32_t>(entries_.size())))
        return false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!store.SetString(*key, EntryName(i), entries_[i]))
            return false;
    }
    return transaction.Commit();
}

} // namespace zelvano::ui
