// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ten profile slots in storage: a subkey per slot under the application key, or a
// file per slot named after the slot with ".ini" appended; and export and import of one
// profile file.
//
// Registry form of a slot's subkey:
//   "Lang"        "LangTop", "LangBottom"                        REG_SZ
//   "Translation" "0", "1", ... one pair line each                REG_BINARY, UTF-16LE, no terminator
//   "Ignore"      "BeginTop", "EndTop", "BeginBottom", "EndBottom" REG_BINARY, UTF-16LE + one NUL
//   "IgnoreText"  "0", "1", ... one ignore-text line each         REG_BINARY, UTF-16LE, no terminator

#include "zelvano/core/profile.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/storage/profile_format.h"
#include "zelvano/storage/saved_files.h"
#include "zelvano/storage/settings.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano::storage {

struct PersistentState;
struct StorageEnvironment;

// A slot name that can name a file here: not empty, not "." or "..", no "/", and short
// enough with ".ini" for the file system. Any other name makes its slot unsavable (and
// unreadable) in file storage, and no file outside the folder is ever touched.
bool IsValidProfileFileName(std::string_view name);
// A slot name that can name a subkey: not empty, no backslash, at most 255 characters.
bool IsValidProfileKeyName(std::string_view name);

enum class ProfileNameFault {
    None,
    Unstorable, // cannot name both a file and a subkey
    Taken,      // another slot has it, in some letter case
};
// Whether `name` may become the name of `slot` among `names`. The storage can be switched
// between files and the store at any time, so a name must suit both; and two slots of one
// name would share one file or subkey, the later slot's profile overwriting the earlier.
// Subkey names ignore letter case, so names differing only in case clash too.
ProfileNameFault FindProfileNameFault(const std::array<std::string, core::kProfileSlotCount>& names, std::size_t slot,
                                      std::string_view name);

// The file of a slot name: `directory` / (name + ".ini").
std::filesystem::path ProfileFilePath(const std::filesystem::path& directory, std::string_view name);

// File form, in `directory` (an empty one names no folder: nothing is read or written).
// The writer always writes FF FE and UTF-16LE; false when nothing was written.
bool WriteProfileFile(const std::filesystem::path& directory, std::string_view name, const core::Profile& profile);
// Reads `name` + ".ini" into the empty `profile`; returns the parts not read.
ProfileParts ReadProfileFile(const std::filesystem::path& directory, std::string_view name, core::Profile& profile,
                             const std::string& legacyCodePage = {});
// Reads the file at exactly `path`.
ProfileParts ReadProfileFileAt(const std::filesystem::path& path, core::Profile& profile,
                               const std::string& legacyCodePage = {});

// Registry form, under the application key `appKey`.
bool WriteProfileRegistry(platform::RegistryStore& registry, platform::RegistryStore::Key appKey, std::string_view name,
                          const core::Profile& profile);
ProfileParts ReadProfileRegistry(const platform::RegistryStore& registry, platform::RegistryStore::Key appKey,
                                 std::string_view name, core::Profile& profile);

// The ten slots, from and to the storage `state.storage` chooses; each slot is repaired
// part by part from its built-in defaults. `appKey` is the open application key, if any.
void LoadProfiles(const StorageEnvironment& env, std::optional<platform::RegistryStore::Key> appKey,
                  PersistentState& state);
// Returns the files it wrote; a slot whose name cannot name a file or key is left out
// without counting as a failure.
SavedFiles SaveProfiles(const StorageEnvironment& env, std::optional<platform::RegistryStore::Key> appKey,
                        const PersistentState& state);

// Writes only `slot` where state.storage keeps profiles: its subkey made afresh in one
// transaction, or its file replaced; nothing else of the state. A store without settings
// also gets the "Version" value, so that it reads back as this version's store with the
// defaults for everything else. False when it could not be written (an unsavable name, no
// store for registry storage, a store or folder that cannot be written).
bool SaveProfileSlot(const StorageEnvironment& env, const PersistentState& state, std::size_t slot);

enum class ExportResult {
    Done,         // the UI says "Done"
    NotCreated,   // the file could not be created: nothing written, nothing said
    CannotExport, // the text could not be built or converted: "Cannot export"
};

// Writes `profile` to the file at exactly `path` (no extension added): FF FE and UTF-16LE
// when `unicode`, else the legacy code page (`legacyCodePage`, empty for the user's) with
// "?" for what it cannot hold, and no mark.
ExportResult ExportProfile(const core::Profile& profile, const std::filesystem::path& path, bool unicode,
                           const std::string& legacyCodePage = {});

enum class ImportResult {
    Done,         // the UI refreshes the page and says "Done"
    CannotImport, // nothing could be read: the target is unchanged; "Cannot import"
};

// Reads `path` (an ending ".ini" is removed, then ".ini" appended) into `target` as a whole,
// each unread part repaired with the built-in default of `slot`.
ImportResult ImportProfile(const std::string& path, std::size_t slot, core::Profile& target,
                           const std::string& legacyCodePage = {});

} // namespace zelvano::storage
