// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two pane texts between runs: two REG_BINARY values in the application key, or two
// files, named by StorageSettings::textNames. Registry form: the buffer's code units as
// UTF-16LE including the final NUL (an empty buffer: an empty value). File form: FF FE,
// then the same bytes (an empty buffer: just FF FE).

#include "zelvano/platform/registry_store.h"
#include "zelvano/storage/saved_files.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvano::storage {

struct PersistentState;
struct StorageEnvironment;

// A pane's text as a buffer (the text and one NUL), and the text of a buffer (up to its
// first NUL; an empty buffer gives an empty text).
std::u16string BufferFromPaneText(std::u16string_view text);
std::u16string PaneTextFromBuffer(std::u16string_view buffer);

// Fills state.texts when state.settings.saveTextOnExit is set.
void LoadTexts(const StorageEnvironment& env, std::optional<platform::RegistryStore::Key> appKey,
               PersistentState& state);
// Writes state.texts (a file that is no longer used is left to the caller, which removes
// only files it wrote itself); returns the files it wrote.
SavedFiles SaveTexts(const StorageEnvironment& env, std::optional<platform::RegistryStore::Key> appKey,
                     const PersistentState& state);

} // namespace zelvano::storage
