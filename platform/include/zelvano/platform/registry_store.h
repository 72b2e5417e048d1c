// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-user settings store: a typed, hierarchical key/value store in one SQLite file,
// with the semantics of the Windows registry that the program relies on. Keys are reached
// by backslash-separated paths; key and value names compare without regard to case and
// keep the case they were created with; values are typed and a read checks the type.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvano::platform {

// The registry value types, with their Windows codes.
enum class ValueType : std::uint32_t { String = 1, ExpandString = 2, Binary = 3, Dword = 4 };

struct RegistryValue {
    ValueType type;
    std::string data; // the raw bytes; strings include their terminating NUL
};

// $ZELVANO_REGISTRY when set and non-empty, else $XDG_CONFIG_HOME/zelvano/registry.db
// (see XdgConfigHome).
std::filesystem::path UserRegistryPath();

// The name-folding rule of keys and values: each character's simple upper case (Unicode,
// not only ASCII), so "Ключ" and "КЛЮЧ" name the same key.
std::string FoldName(std::string_view name);

class RegistryStore {
public:
    using Key = std::int64_t;
    static constexpr Key kRoot = 1; // the user's root key (HKEY_CURRENT_USER)

    enum class Mode { ReadOnly, ReadWrite };

    struct OpenResult {
        std::unique_ptr<RegistryStore> store; // null: there is no usable store
        bool missing = false;                 // read-only: the file does not exist
        bool damaged = false;                 // the file is not a sound store
        std::filesystem::path movedTo;        // read-write: where the damaged file went
    };

    // Opens the store at `path`. Read-write creates the file (and its folder) when missing;
    // a damaged file (not a database, truncated, failing its check) is then renamed to
    // "<path>.damaged-<time>" and a fresh store takes its place. Read-only never changes
    // anything and reports a missing or damaged file without a store.
    static OpenResult Open(const std::filesystem::path& path, Mode mode);

    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    bool ReadOnly() const { return readOnly_; }

    // Keys. `path` is relative to `parent`; empty path components are not allowed (an
    // empty path names `parent` itself for OpenKey only).
    std::optional<Key> OpenKey(Key parent, std::string_view path) const;
    std::optional<Key> CreateKey(Key parent, std::string_view path);
    // Deletes the key at `path` below `parent` with all its subkeys and values. False when
    // there was no such key or it could not be deleted; `path` must not be empty.
    bool DeleteKeyTree(Key parent, std::string_view path);
    std::vector<std::string> SubkeyNames(Key key) const;

    // Values.
    std::optional<RegistryValue> GetValue(Key key, std::string_view name) const;
    bool SetValue(Key key, std::string_view name, ValueType type, std::string_view data);
    bool DeleteValue(Key key, std::string_view name);
    std::optional<std::size_t> CountValues(Key key) const;
    std::vector<std::string> ValueNames(Key key) const;

    // Typed access. A read gives nothing when the value is missing or of another type.
    // Strings are read as REG_SZ or REG_EXPAND_SZ up to their first NUL; a DWORD must be
    // 4 bytes.
    std::optional<std::string> GetString(Key key, std::string_view name) const;
    std::optional<std::uint32_t> GetDword(Key key, std::string_view name) const;
    std::optional<std::string> GetBinary(Key key, std::string_view name) const;
    bool SetString(Key key, std::string_view name, std::string_view text); // REG_SZ, NUL added
    bool SetDword(Key key, std::string_view name, std::uint32_t value);
    bool SetBinary(Key key, std::string_view name, std::string_view bytes);

    // One write transaction: every change between Begin and Commit reaches the file
    // together or not at all. Without Commit, the destructor rolls back.
    class Transaction {
    public:
        explicit Transaction(RegistryStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        bool Active() const { return active_; }
        bool Commit();

    private:
        RegistryStore& store_;
        bool active_ = false;
    };

    // One read transaction: every read in it sees the same state.
    class Snapshot {
    public:
        explicit Snapshot(const RegistryStore& store);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

    private:
        const RegistryStore& store_;
        bool active_ = false;
    };

private:
    static OpenResult OpenQuietly(const std::filesystem::path& path, Mode mode);
    struct Db;
    RegistryStore(std::unique_ptr<Db> db, std::filesystem::path path, bool readOnly);
    std::optional<Key> ChildKey(Key parent, std::string_view name) const;

    std::unique_ptr<Db> db_;
    std::filesystem::path path_;
    bool readOnly_;
};

} // namespace zelvano::platform
