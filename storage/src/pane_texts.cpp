// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/storage/pane_texts.h"

#include "file_bytes.h"
#include "zelvano/platform/file_replace.h"
#include "zelvano/storage/profile_format.h"
#include "zelvano/storage/settings_store.h"

namespace zelvano::storage {

namespace fs = std::filesystem;

std::u16string BufferFromPaneText(std::u16string_view text) {
    std::u16string buffer(text);
    buffer.push_back(u'\0');
    return buffer;
}

std::u16string PaneTextFromBuffer(std::u16string_view buffer) {
    return std::u16string(buffer.substr(0, buffer.find(u'\0')));
}

namespace {
// A relative name is kept in the data folder; without one it names no file at all, never
// one in the working directory.
fs::path TextPath(const StorageEnvironment& env, const std::string& name) {
    if (name.empty() || (env.directory.empty() && fs::path(name).is_relative()))
        return {};
    return env.directory / name;
}
} // namespace

void LoadTexts(const StorageEnvironment& env, std::optional<platform::RegistryStore::Key> appKey,
               PersistentState& state) {
    if (state.settings.saveTextOnExit == 0)
        return;
    for (std::size_t i = 0; i < kPaneCount; ++i) {
        const std::string& name = state.storage.textNames[i];
        std::optional<std::string> bytes;
        if (state.storage.TextsInFiles()) {
            bytes = ReadRegularFile(TextPath(env, name));
            // The first two bytes are the mark the store writes; they are not looked at.
            if (!bytes || bytes->size() < 2)
                continue;
            bytes->erase(0, 2);
        } else if (appKey && env.registry != nullptr) {
            bytes = env.registry->GetBinary(*appKey, name);
            if (!bytes)
                continue;
        } else {
            continue;
        }
        state.texts[i] = UnitsFromUtf16Le(*bytes) + u'\0';
    }
}

SavedFiles SaveTexts(const StorageEnvironment& env, std::optional<platform::RegistryStore::Key> appKey,
                     const PersistentState& state) {
    SavedFiles saved;
    for (std::size_t i = 0; i < kPaneCount; ++i) {
        const std::string& name = state.storage.textNames[i];
        const std::string bytes = Utf16LeBytes(state.texts[i]);
        const fs::path path = TextPath(env, name);
        if (!state.storage.TextsInFiles()) {
            // Written whatever "Save Text on Exit" says: an empty buffer gives an empty value.
            if (appKey && env.registry != nullptr && !env.registry->SetBinary(*appKey, name, bytes))
                saved.complete = false;
        } else {
            if (appKey && env.registry != nullptr)
                env.registry->DeleteValue(*appKey, name);
            if (state.settings.saveTextOnExit == 0 || name.empty())
                continue;
            if (!path.empty() && platform::ReplaceFile(path, "\xFF\xFE" + bytes, platform::FileAccess::Private)) {
                saved.written.push_back(path);
            } else {
                saved.complete = false;
            }
        }
    }
    return saved;
}

} // namespace zelvano::storage
