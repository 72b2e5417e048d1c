// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The persistent state of one run and the two operations that move it: `Load` reads
// everything once at start-up, `Save` writes everything back at the end of the run.
//
// Registry layout under the user's root: Software\Orlaso\Zelvano holds "Version" ("6.00"),
// "Options" (the 308-byte Settings image), "LangID" (2 bytes), the pane-text values when
// texts are kept in the registry, subkey "Storage" and one subkey per profile when
// profiles are kept in the registry.

#include "zelvano/core/profile.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/storage/settings.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zelvano::storage {

inline constexpr std::string_view kApplicationKeyPath = "Software\\Orlaso\\Zelvano";
inline constexpr std::string_view kVendorKeyPath = "Software\\Orlaso";
inline constexpr std::string_view kApplicationKeyName = "Zelvano";
inline constexpr std::string_view kStoreVersion = "6.00";

// What to say, once, on standard error about a store that `Open` could not give: "" when
// there is nothing to say (a store was opened, or read-only use found none). Names the
// folder a damaged store was moved to and says that the defaults are used.
std::string DescribeStoreProblem(const std::filesystem::path& path, const platform::RegistryStore::OpenResult& opened);

// The state the process keeps for its whole run.
struct PersistentState {
    Settings settings;
    StorageSettings storage;
    StorageSettings storageAtLoad; // `storage` as it was at the end of `Load`
    // `current` is the current profile while the program runs: `Load` takes it from the
    // options record and `Save` writes it there (settings.currentProfile is read by neither
    // in between).
    core::ProfileSet profiles;
    // `profiles.current` at the end of `Load`. The input method chooses the current profile
    // in the store too: a save of a state whose current profile this program left alone
    // keeps the stored one, so that choice is not undone when the program ends.
    std::size_t currentProfileAtLoad = 0;
    // The pane-text buffers, index 0 top and 1 bottom: empty, or UTF-16 code units that end
    // with one NUL (see PaneTextFromBuffer and BufferFromPaneText in pane_texts.h).
    std::array<std::u16string, kPaneCount> texts;
    LanguageId interfaceLanguage = kDefaultLanguage;
    SettingsChanges changes;
};

// The options record as `Save` writes it: the settings with the current profile (when this
// program changed it since the load; otherwise `Save` keeps the stored one).
Settings SettingsToStore(const PersistentState& state);

// The state before anything was read: default settings, the built-in profiles.
PersistentState DefaultState();

// The start-with-system entry that `Save` writes or removes.
struct AutostartTarget {
    std::filesystem::path entryPath; // the XDG autostart file
    std::string programPath;         // the program's absolute path
};

// Where one load or save reads and writes.
struct StorageEnvironment {
    // The open settings store; null when it could not be opened (every registry step is
    // then skipped as if the application key could not be opened).
    platform::RegistryStore* registry = nullptr;
    // The program's data folder (platform::DataFolder()): relative profile and text file
    // names resolve against it, and `Save` creates it private to the user when it writes a
    // file there. Empty: no such file is read or written (never the working directory).
    std::filesystem::path directory;
    // When set, `Save` writes or removes the start-with-system entry.
    std::optional<AutostartTarget> autostart;
    // The legacy code page for profile files without a byte-order mark (empty: the
    // user's, see platform::LegacyCodePageName).
    std::string legacyCodePage;
};

// What the stored "Version" says.
enum class StoredVersion {
    Current, // "6.00"
    Other,   // another four-character version: the user is asked before a reset
    Invalid, // no key, no value, another type or another length: reset without a question
};
StoredVersion ReadStoredVersion(const platform::RegistryStore* registry);

// Asked when the store belongs to another version: true resets the settings, false keeps
// the store untouched and ends the program.
using ResetQuestion = std::function<bool()>;

// The first step of `Load`: deletes the application key when the version is not current
// (after asking, for another version). False only when the user declined the reset.
bool CheckVersion(StorageEnvironment& env, const ResetQuestion& askReset);

// Reads the whole state. False only when the user declined the reset; `state` is then
// left as it was. A read-only store is never reset: a version other than the current one
// then leaves the defaults without asking.
bool Load(StorageEnvironment& env, PersistentState& state, const ResetQuestion& askReset);

// Writes the whole state, the registry part in one transaction. Before the call the shell
// puts the window placement into state.settings and the pane texts into state.texts.
// A profile or text file the state no longer uses is removed only when the state at load
// kept it in a file, that is when this program wrote it. False when the state was not
// completely saved: no store or a read-only one, a store write or the commit failed (the
// store then keeps its old state), or a file could not be written.
[[nodiscard]] bool Save(StorageEnvironment& env, const PersistentState& state);

} // namespace zelvano::storage
