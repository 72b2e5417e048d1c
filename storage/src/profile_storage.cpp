// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/storage/profile_storage.h"

#include "file_bytes.h"
#include "zelvano/core/unicode.h"
#include "zelvano/platform/file_replace.h"
#include "zelvano/platform/legacy_codepage.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/platform/xdg_dirs.h"
#include "zelvano/storage/settings_store.h"

#include <array>
#include <climits>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace zelvano::storage {
namespace {

namespace fs = std::filesystem;
using platform::RegistryStore;

constexpr std::string_view kIni = ".ini";
constexpr std::array<std::string_view, 4> kMarkerValues = {"BeginTop", "EndTop", "BeginBottom", "EndBottom"};

std::string Utf16LeFile(std::u16string_view text) {
    return "\xFF\xFE" + Utf16LeBytes(text);
}

// Recreates subkey `name` of `key` empty.
std::optional<RegistryStore::Key> FreshSubkey(RegistryStore& registry, RegistryStore::Key key, std::string_view name) {
    registry.DeleteKeyTree(key, name);
    return registry.CreateKey(key, name);
}

// Reads the values "0" .. "n-1" of a list subkey, n being how many values it holds.
// Nothing when the subkey is missing or empty.
template <typename Parse, typename Out>
bool ReadList(const RegistryStore& registry, RegistryStore::Key key, std::string_view name, Parse parse, Out& out) {
    const auto sub = registry.OpenKey(key, name);
    if (!sub)
        return false;
    const auto count = registry.CountValues(*sub);
    if (!count || *count == 0)
        return false;
    for (std::size_t k = 0; k < *count; ++k) {
        const auto bytes = registry.GetBinary(*sub, std::to_string(k));
        if (!bytes)
            continue;
        if (auto item = parse(UnitsFromUtf16Le(*bytes)))
            out.push_back(std::move(*item));
    }
    return true;
}

// The file a path names when its last part is a symbolic link: the user who typed the path
// means the file it points to (which may not exist yet). Nothing for a loop of links.
// The settings store and SQLite's files beside it. The running program holds the store
// open: a file put in its place would be lost at the next save, and the store with it.
bool IsSettingsStoreFile(const fs::path& file) {
    struct stat target {};
    if (::stat(file.c_str(), &target) != 0)
        return false;
    const std::string store = platform::UserRegistryPath().string();
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        struct stat st {};
        if (::stat((store + suffix).c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            return true;
    }
    return false;
}

std::optional<fs::path> FollowLinks(fs::path path) {
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)))
            return path;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec)
            return std::nullopt;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

} // namespace

bool IsValidProfileFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && name.size() + kIni.size() <= NAME_MAX;
}

bool IsValidProfileKeyName(std::string_view name) {
    return !name.empty() && name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
           core::Utf8ToUtf16(name).size() <= 255;
}

ProfileNameFault FindProfileNameFault(const std::array<std::string, core::kProfileSlotCount>& names, std::size_t slot,
                                      std::string_view name) {
    if (!IsValidProfileFileName(name) || !IsValidProfileKeyName(name))
        return ProfileNameFault::Unstorable;
    const std::string folded = platform::FoldName(name);
    for (std::size_t other = 0; other < names.size(); ++other) {
        if (other != slot && platform::FoldName(names[other]) == folded)
            return ProfileNameFault::Taken;
    }
    return ProfileNameFault::None;
}

fs::path ProfileFilePath(const fs::path& directory, std::string_view name) {
    return directory / (std::string(name) + std::string(kIni));
}

namespace {

// A slot's file that nothing could be read from (damaged, or written by another program in
// a form this one does not know) gave the slot its built-in profile at load. The user's file
// is moved aside, as NAME.ini.damaged-TIME, before that profile is written in its place.
// False when the file stays there: it is then not overwritten.
bool SetAsideUnreadableFile(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return true;
    core::Profile probe;
    if (ReadProfileFileAt(path, probe) != ProfilePart::All)
        return true;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &tm);
    const std::string base = path.string() + ".damaged-" + stamp.data();
    std::string target = base;
    std::error_code ec;
    for (int n = 1; fs::exists(fs::symlink_status(target, ec)); ++n)
        target = base + "-" + std::to_string(n);
    return std::rename(path.c_str(), target.c_str()) == 0;
}

} // namespace

bool WriteProfileFile(const fs::path& directory, std::string_view name, const core::Profile& profile) {
    if (directory.empty() || !IsValidProfileFileName(name))
        return false;
    const fs::path path = ProfileFilePath(directory, name);
    return SetAsideUnreadableFile(path) &&
           platform::ReplaceFile(path, Utf16LeFile(FormatProfileText(profile)), platform::FileAccess::Private);
}

ProfileParts ReadProfileFileAt(const fs::path& path, core::Profile& profile, const std::string& legacyCodePage) {
    const auto bytes = ReadRegularFile(path);
    if (!bytes || bytes->empty())
        return ProfilePart::All;
    return ReadProfileText(DecodeProfileFile(*bytes, legacyCodePage), profile);
}

ProfileParts ReadProfileFile(const fs::path& directory, std::string_view name, core::Profile& profile,
                             const std::string& legacyCodePage) {
    if (directory.empty() || !IsValidProfileFileName(name))
        return ProfilePart::All;
    return ReadProfileFileAt(ProfileFilePath(directory, name), profile, legacyCodePage);
}

bool WriteProfileRegistry(RegistryStore& registry, RegistryStore::Key appKey, std::string_view name,
                          const core::Profile& profile) {
    if (!IsValidProfileKeyName(name))
        return false;
    const auto key = registry.CreateKey(appKey, name);
    if (!key)
        return false;
    bool ok = true;
    // Each list subkey is made afresh, so no value of a longer earlier list survives.
    if (const auto sub = FreshSubkey(registry, *key, "Translation")) {
        for (std::size_t k = 0; k < profile.translation.size(); ++k) {
            ok &= registry.SetBinary(*sub, std::to_string(k), Utf16LeBytes(FormatPairLine(profile.translation[k])));
        }
    } else {
        ok = false;
    }
    // Context rows only where a profile has them, so other profiles are stored as before.
    registry.DeleteKeyTree(*key, "Context");
    if (!profile.contextRows.empty()) {
        if (const auto sub = registry.CreateKey(*key, "Context")) {
            for (std::size_t k = 0; k < profile.contextRows.size(); ++k)
                ok &= registry.SetBinary(*sub, std::to_string(k),
                                         Utf16LeBytes(FormatContextLine(profile.contextRows[k])));
        } else {
            ok = false;
        }
    }
    if (const auto sub = FreshSubkey(registry, *key, "Ignore")) {
        for (std::size_t i = 0; i < kMarkerValues.size(); ++i) {
            ok &= registry.SetBinary(*sub, kMarkerValues[i], Utf16LeBytes(profile.markers[i] + u'\0'));
        }
    } else {
        ok = false;
    }
    if (const auto sub = FreshSubkey(registry, *key, "IgnoreText")) {
        for (std::size_t k = 0; k < profile.ignoreText.size(); ++k) {
            ok &=
                registry.SetBinary(*sub, std::to_string(k), Utf16LeBytes(FormatIgnoreTextLine(profile.ignoreText[k])));
        }
    } else {
        ok = false;
    }
    if (const auto sub = FreshSubkey(registry, *key, "Lang")) {
        ok &= registry.SetString(*sub, "LangTop", profile.LangTop);
        ok &= registry.SetString(*sub, "LangBottom", profile.LangBottom);
    } else {
        ok = false;
    }
    return ok;
}

ProfileParts ReadProfileRegistry(const RegistryStore& registry, RegistryStore::Key appKey, std::string_view name,
                                 core::Profile& profile) {
    if (!IsValidProfileKeyName(name))
        return ProfilePart::All;
    const auto key = registry.OpenKey(appKey, name);
    if (!key)
        return ProfilePart::All;
    ProfileParts unread = ProfilePart::All;

    if (const auto lang = registry.OpenKey(*key, "Lang")) {
        // A missing value, or one that is not a string, leaves its name as it is.
        if (auto top = registry.GetString(*lang, "LangTop"))
            profile.LangTop = std::move(*top);
        if (auto bottom = registry.GetString(*lang, "LangBottom"))
            profile.LangBottom = std::move(*bottom);
        unread &= ~ProfilePart::Languages;
    }
    if (ReadList(registry, *key, "Translation", ParsePairLine, profile.translation)) {
        unread &= ~ProfilePart::Translation;
        ReadList(registry, *key, "Context", ParseContextLine, profile.contextRows);
    }
    if (const auto ignore = registry.OpenKey(*key, "Ignore")) {
        core::IgnoreMarkers markers;
        bool all = true;
        for (std::size_t i = 0; i < kMarkerValues.size() && all; ++i) {
            const auto bytes = registry.GetBinary(*ignore, kMarkerValues[i]);
            all = bytes.has_value();
            if (!all)
                continue;
            std::u16string marker = UnitsFromUtf16Le(*bytes);
            if (const auto nul = marker.find(u'\0'); nul != std::u16string::npos)
                marker.resize(nul);
            markers[i] = std::move(marker);
        }
        if (all) {
            profile.markers = std::move(markers);
            unread &= ~ProfilePart::IgnoreMarkers;
        }
    }
    if (ReadList(registry, *key, "IgnoreText", ParseIgnoreTextLine, profile.ignoreText)) {
        unread &= ~ProfilePart::IgnoreText;
    }
    return unread;
}

void LoadProfiles(const StorageEnvironment& env, std::optional<RegistryStore::Key> appKey, PersistentState& state) {
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        core::Profile profile;
        const std::string& name = state.storage.profileNames[slot];
        ProfileParts unread = ProfilePart::All;
        if (state.storage.ProfilesInFiles()) {
            unread = ReadProfileFile(env.directory, name, profile, env.legacyCodePage);
        } else if (appKey && env.registry != nullptr) {
            unread = ReadProfileRegistry(*env.registry, *appKey, name, profile);
        }
        RepairProfile(slot, unread, profile);
        state.profiles.profiles[slot] = std::move(profile);
    }
}

SavedFiles SaveProfiles(const StorageEnvironment& env, std::optional<RegistryStore::Key> appKey,
                        const PersistentState& state) {
    SavedFiles saved;
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        const std::string& name = state.storage.profileNames[slot];
        const core::Profile& profile = state.profiles.profiles[slot];
        if (state.storage.ProfilesInFiles()) {
            if (!IsValidProfileFileName(name))
                continue;
            if (WriteProfileFile(env.directory, name, profile)) {
                saved.written.push_back(ProfileFilePath(env.directory, name));
            } else {
                saved.complete = false;
            }
        } else if (appKey && env.registry != nullptr && IsValidProfileKeyName(name)) {
            if (!WriteProfileRegistry(*env.registry, *appKey, name, profile))
                saved.complete = false;
        }
    }
    return saved;
}

bool SaveProfileSlot(const StorageEnvironment& env, const PersistentState& state, std::size_t slot) {
    const std::string& name = state.storage.profileNames.at(slot);
    const core::Profile& profile = state.profiles.profiles.at(slot);
    if (env.registry == nullptr || (!state.storage.ProfilesInFiles() && !IsValidProfileKeyName(name)))
        return false;
    RegistryStore::Transaction transaction(*env.registry);
    if (!transaction.Active())
        return false;
    const auto appKey = env.registry->CreateKey(RegistryStore::kRoot, kApplicationKeyPath);
    if (!appKey)
        return false;
    if (!env.registry->GetValue(*appKey, "Version") && !env.registry->SetString(*appKey, "Version", kStoreVersion))
        return false;
    if (state.storage.ProfilesInFiles()) {
        if (!platform::EnsurePrivateFolder(env.directory) || !WriteProfileFile(env.directory, name, profile))
            return false;
    } else {
        env.registry->DeleteKeyTree(*appKey, name);
        if (!WriteProfileRegistry(*env.registry, *appKey, name, profile))
            return false;
    }
    return transaction.Commit();
}

ExportResult ExportProfile(const core::Profile& profile, const fs::path& path, bool unicode,
                           const std::string& legacyCodePage) {
    std::string bytes;
    try {
        const std::u16string text = FormatProfileText(profile);
        if (unicode) {
            bytes = Utf16LeFile(text);
        } else {
            auto codec =
                platform::LegacyCodec::Open(legacyCodePage.empty() ? platform::LegacyCodePageName() : legacyCodePage);
            if (!codec)
                return ExportResult::CannotExport;
            bytes = codec->EncodeAll(text);
        }
    } catch (const std::bad_alloc&) {
        return ExportResult::CannotExport;
    }
    // The file itself is replaced safely; a link to it stays a link.
    const auto file = FollowLinks(path);
    if (file && IsSettingsStoreFile(*file))
        return ExportResult::CannotExport;
    return file && platform::ReplaceFile(*file, bytes) ? ExportResult::Done : ExportResult::NotCreated;
}

ImportResult ImportProfile(const std::string& path, std::size_t slot, core::Profile& target,
                           const std::string& legacyCodePage) {
    std::string stem = path;
    if (stem.ends_with(kIni))
        stem.resize(stem.size() - kIni.size());
    core::Profile imported;
    const ProfileParts unread = ReadProfileFileAt(stem + std::string(kIni), imported, legacyCodePage);
    if (unread == ProfilePart::All)
        return ImportResult::CannotImport;
    target = std::move(imported);
    RepairProfile(slot, unread, target);
    return ImportResult::Done;
}

} // namespace zelvano::storage
