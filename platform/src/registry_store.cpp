// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/registry_store.h"

#include "zelvano/platform/diagnostics.h"

#include "zelvano/core/unicode.h"
#include "zelvano/platform/xdg_dirs.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <cwctype>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zelvano::platform {
namespace {

namespace fs = std::filesystem;

// "Zlvo": marks a file as this program's store.
constexpr int kApplicationId = 0x5A6C766F;
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 5000;

constexpr const char* kSchema = R"sql(
CREATE TABLE registry_keys (
    id INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES registry_keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    folded TEXT NOT NULL
);
CREATE UNIQUE INDEX registry_keys_by_name ON registry_keys(parent, folded);
CREATE TABLE registry_values (
    key INTEGER NOT NULL REFERENCES registry_keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    type INTEGER NOT NULL CHECK (type IN (1, 2, 3, 4)),
    data BLOB NOT NULL,
    PRIMARY KEY (key, folded)
) WITHOUT ROWID;
INSERT INTO registry_keys(id, parent, name, folded) VALUES (1, NULL, '', '');
)sql";

// One prepared statement, finalised at the end of its scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        ok_ = rc_ == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return ok_; }
    Statement& Bind(int index, std::int64_t v) {
        ok_ = ok_ && sqlite3_bind_int64(stmt_, index, v) == SQLITE_OK;
        return *this;
    }
    Statement& BindText(int index, std::string_view v) {
        ok_ =
            ok_ && sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Statement& BindBlob(int index, std::string_view v) {
        // A zero-length blob must still be a blob, not NULL.
        ok_ = ok_ && sqlite3_bind_blob(stmt_, index, v.empty() ? "" : v.data(), static_cast<int>(v.size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return ok_ ? sqlite3_step(stmt_) : (rc_ != SQLITE_OK ? rc_ : SQLITE_ERROR); }
    bool Run() { return Step() == SQLITE_DONE; }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const {
        const auto* p = sqlite3_column_text(stmt_, column);
        return p == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(p),
                                          static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    std::string Blob(int column) const {
        const void* p = sqlite3_column_blob(stmt_, column);
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
        return p == nullptr ? std::string() : std::string(static_cast<const char*>(p), n);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
    bool ok_ = false;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<std::int64_t> PragmaInt(sqlite3* db, const char* sql, int& rc) {
    Statement s(db, sql);
    rc = s.Step();
    if (rc != SQLITE_ROW)
        return std::nullopt;
    return s.Int(0);
}

// Splits a key path at its backslashes; nothing when a component is empty.
std::optional<std::vector<std::string_view>> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    if (path.empty())
        return parts;
    for (;;) {
        const auto cut = path.find('\\');
        const std::string_view part = path.substr(0, cut);
        if (part.empty())
            return std::nullopt;
        parts.push_back(part);
        if (cut == std::string_view::npos)
            break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

locale_t FoldingLocale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr))
            l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

char32_t UpperCase(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    const locale_t l = FoldingLocale();
    if (l == static_cast<locale_t>(nullptr))
        return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), l));
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::array<char, 32> buffer{};
    std::strftime(buffer.data(), buffer.size(), "%Y%m%d-%H%M%S", &tm);
    return buffer.data();
}

// Moves a damaged store and its journal files aside; returns where the store went.
std::optional<fs::path> MoveAside(const fs::path& path) {
    const std::string base = path.string() + ".damaged-" + TimeStamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 1;
         fs::exists(fs::symlink_status(target, ec)) || fs::exists(fs::symlink_status(target + "-journal", ec)); ++n) {
        target = base + "-" + std::to_string(n);
    }
    if (std::rename(path.c_str(), target.c_str()) != 0)
        return std::nullopt;
    // A journal left beside a new store would be rolled back into it: it goes with the store.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string from = path.string() + suffix;
        if (fs::exists(fs::symlink_status(from, ec)))
            std::rename(from.c_str(), (target + suffix).c_str());
    }
    return fs::path(target);
}

// Takes every permission of group and others from the store and its journal files, when
// they are ours.
void MakePrivate(const fs::path& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const std::string file = path.string() + suffix;
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077) != 0) {
            ::chmod(file.c_str(), st.st_mode & 07700);
        }
    }
}

enum class Check { Sound, Empty, Damaged, Unavailable };

// Looks at an opened file: a store of ours, an empty database, or something damaged.
Check CheckStore(sqlite3* db) {
    int rc = SQLITE_OK;
    {
        Statement s(db, "PRAGMA quick_check");
        rc = s.Step();
        if (rc == SQLITE_ROW) {
            if (s.Text(0) != "ok")
                return Check::Damaged;
        }
    }
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_CANTOPEN || rc == SQLITE_PERM ||
        rc == SQLITE_READONLY) {
        return Check::Unavailable;
    }
    if (rc != SQLITE_ROW)
        return Check::Damaged; // SQLITE_NOTADB, SQLITE_CORRUPT, I/O on a short file
    const auto tables = PragmaInt(db, "SELECT count(*) FROM sqlite_schema", rc);
    const auto app = PragmaInt(db, "PRAGMA application_id", rc);
    const auto version = PragmaInt(db, "PRAGMA user_version", rc);
    if (!tables || !app || !version)
        return Check::Damaged;
    if (*tables == 0 && *app == 0)
        return Check::Empty;
    if (*app != kApplicationId || *version != kSchemaVersion)
        return Check::Damaged;
    const auto root = PragmaInt(db, "SELECT count(*) FROM registry_keys WHERE id = 1 AND parent IS NULL", rc);
    if (!root || *root != 1)
        return Check::Damaged;
    Statement values(db, "SELECT count(*) FROM registry_values");
    if (!values.Ok())
        return Check::Damaged;
    return Check::Sound;
}

bool CreateSchema(sqlite3* db) {
    if (!Exec(db, "BEGIN IMMEDIATE"))
        return false;
    const std::string pragmas = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    if (Exec(db, kSchema) && Exec(db, pragmas.c_str()) && Exec(db, "COMMIT"))
        return true;
    Exec(db, "ROLLBACK");
    return false;
}

} // namespace

struct RegistryStore::Db {
    sqlite3* handle = nullptr;
    ~Db() { sqlite3_close_v2(handle); }
};

fs::path UserRegistryPath() {
    if (const char* forced = std::getenv("ZELVANO_REGISTRY"); forced != nullptr && *forced != '\0')
        return forced;
    return XdgConfigHome() / "zelvano" / "registry.db";
}

std::string FoldName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const auto b = static_cast<unsigned char>(name[i]);
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= name.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto cont = static_cast<unsigned char>(name[i + static_cast<std::size_t>(k)]);
            valid = (cont & 0xC0) == 0x80;
            c = (c << 6) | (cont & 0x3F);
        }
        if (!valid) { // a byte that is not UTF-8 stays as it is
            out.push_back(name[i]);
            ++i;
            continue;
        }
        AppendUtf8(UpperCase(c), out);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

RegistryStore::RegistryStore(std::unique_ptr<Db> db, fs::path path, bool readOnly)
    : db_(std::move(db)), path_(std::move(path)), readOnly_(readOnly) {}
RegistryStore::~RegistryStore() = default;

RegistryStore::OpenResult RegistryStore::Open(const fs::path& path, Mode mode) {
    OpenResult result = OpenQuietly(path, mode);
    if (diag::Enabled(diag::Category::Settings)) {
        std::string line = "store " + path.string() + (mode == Mode::ReadOnly ? " (read-only): " : ": ");
        if (result.store)
            line += result.movedTo.empty() ? "open" : "was damaged, moved to " + result.movedTo.string() + "; a fresh one is open";
        else if (result.missing)
            line += "missing; defaults serve";
        else if (result.damaged)
            line += "damaged; not used";
        else
            line += "cannot be opened";
        diag::Log(diag::Category::Settings, line);
    }
    return result;
}

RegistryStore::OpenResult RegistryStore::OpenQuietly(const fs::path& path, Mode mode) {
    OpenResult result;
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (mode == Mode::ReadOnly && !exists) {
        result.missing = true;
        return result;
    }
    if (mode == Mode::ReadWrite && !path.parent_path().empty()) {
        // Our own folder is made private; a folder named by ZELVANO_REGISTRY is someone's
        // choice and only created private when missing.
        EnsurePrivateFolder(path.parent_path(), path.parent_path() == XdgConfigHome() / "zelvano");
    }
    // A store made readable by an earlier version is tightened.
    if (exists)
        MakePrivate(path);

    for (int attempt = 0; attempt < 2; ++attempt) {
        // The store holds the pane texts, which may be anything a user typed: it is created
        // private from its first byte (SQLite gives its journal files the store's
        // permissions), also the fresh one that follows a damaged store moved aside.
        if (mode == Mode::ReadWrite) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd >= 0)
                ::close(fd);
        }
        auto db = std::make_unique<Db>();
        // Read-only use opens the file for writing when it may, so that a journal left by a
        // crashed save is rolled back; "query_only" then forbids every change.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
        if (mode == Mode::ReadWrite)
            flags |= SQLITE_OPEN_CREATE;
        if (mode == Mode::ReadOnly && ::access(path.c_str(), W_OK) != 0)
            flags = SQLITE_OPEN_READONLY;
        if (sqlite3_open_v2(path.c_str(), &db->handle, flags, nullptr) != SQLITE_OK)
            return result;
        sqlite3_busy_timeout(db->handle, kBusyTimeoutMs);
        sqlite3_extended_result_codes(db->handle, 0);
        // Foreign keys are per connection and must be switched on outside any transaction.
        Exec(db->handle, "PRAGMA foreign_keys = ON");
        Exec(db->handle, "PRAGMA synchronous = FULL");
        if (mode == Mode::ReadOnly)
            Exec(db->handle, "PRAGMA query_only = ON");

        const Check check = CheckStore(db->handle);
        if (check == Check::Unavailable)
            return result;
        if (check == Check::Sound) {
            result.store.reset(new RegistryStore(std::move(db), path, mode == Mode::ReadOnly));
            return result;
        }
        if (check == Check::Empty) {
            if (mode == Mode::ReadOnly) {
                result.missing = true;
                return result;
            }
            if (!CreateSchema(db->handle))
                return result;
            result.store.reset(new RegistryStore(std::move(db), path, false));
            return result;
        }
        // Damaged: never overwritten. Read-only use reports it; read-write use moves it aside
        // and starts a fresh store.
        result.damaged = true;
        db.reset();
        if (mode == Mode::ReadOnly || attempt > 0)
            return result;
        auto moved = MoveAside(path);
        if (!moved)
            return result;
        result.movedTo = *moved;
    }
    return result;
}

std::optional<RegistryStore::Key> RegistryStore::ChildKey(Key parent, std::string_view name) const {
    Statement s(db_->handle, "SELECT id FROM registry_keys WHERE parent = ?1 AND folded = ?2");
    s.Bind(1, parent).BindText(2, FoldName(name));
    if (s.Step() != SQLITE_ROW)
        return std::nullopt;
    return s.Int(0);
}

std::optional<RegistryStore::Key> RegistryStore::OpenKey(Key parent, std::string_view path) const {
    const auto parts = SplitPath(path);
    if (!parts)
        return std::nullopt;
    if (parts->empty()) {
        Statement s(db_->handle, "SELECT id FROM registry_keys WHERE id = ?1");
        s.Bind(1, parent);
        if (s.Step() != SQLITE_ROW)
            return std::nullopt;
        return parent;
    }
    Key key = parent;
    for (const auto part : *parts) {
        const auto child = ChildKey(key, part);
        if (!child)
            return std::nullopt;
        key = *child;
    }
    return key;
}

std::optional<RegistryStore::Key> RegistryStore::CreateKey(Key parent, std::string_view path) {
    const auto parts = SplitPath(path);
    if (!parts || parts->empty() || readOnly_)
        return std::nullopt;
    Key key = parent;
    for (const auto part : *parts) {
        if (const auto child = ChildKey(key, part)) {
            key = *child;
            continue;
        }
        Statement s(db_->handle, "INSERT INTO registry_keys(parent, name, folded) VALUES (?1, ?2, ?3)");
        s.Bind(1, key).BindText(2, part).BindText(3, FoldName(part));
        if (!s.Run())
            return std::nullopt;
        key = sqlite3_last_insert_rowid(db_->handle);
    }
    return key;
}

bool RegistryStore::DeleteKeyTree(Key parent, std::string_view path) {
    if (path.empty() || readOnly_)
        return false;
    const auto key = OpenKey(parent, path);
    if (!key || *key == kRoot)
        return false;
    // Subkeys and values go with it (ON DELETE CASCADE).
    Statement s(db_->handle, "DELETE FROM registry_keys WHERE id = ?1");
    s.Bind(1, *key);
    return s.Run() && sqlite3_changes(db_->handle) > 0;
}

std::vector<std::string> RegistryStore::SubkeyNames(Key key) const {
    std::vector<std::string> names;
    Statement s(db_->handle, "SELECT name FROM registry_keys WHERE parent = ?1 ORDER BY folded");
    s.Bind(1, key);
    while (s.Step() == SQLITE_ROW)
        names.push_back(s.Text(0));
    return names;
}

std::optional<RegistryValue> RegistryStore::GetValue(Key key, std::string_view name) const {
    Statement s(db_->handle, "SELECT type, data FROM registry_values WHERE key = ?1 AND folded = ?2");
    s.Bind(1, key).BindText(2, FoldName(name));
    if (s.Step() != SQLITE_ROW)
        return std::nullopt;
    return RegistryValue{static_cast<ValueType>(s.Int(0)), s.Blob(1)};
}

bool RegistryStore::SetValue(Key key, std::string_view name, ValueType type, std::string_view data) {
    if (readOnly_)
        return false;
    // A value keeps the case of the name it was created with, as in the registry.
    Statement s(db_->handle, "INSERT INTO registry_values(key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                             "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    s.Bind(1, key)
        .BindText(2, name)
        .BindText(3, FoldName(name))
        .Bind(4, static_cast<std::int64_t>(type))
        .BindBlob(5, data);
    return s.Run();
}

bool RegistryStore::DeleteValue(Key key, std::string_view name) {
    if (readOnly_)
        return false;
    Statement s(db_->handle, "DELETE FROM registry_values WHERE key = ?1 AND folded = ?2");
    s.Bind(1, key).BindText(2, FoldName(name));
    return s.Run() && sqlite3_changes(db_->handle) > 0;
}

std::optional<std::size_t> RegistryStore::CountValues(Key key) const {
    if (!OpenKey(key, ""))
        return std::nullopt;
    Statement s(db_->handle, "SELECT count(*) FROM registry_values WHERE key = ?1");
    s.Bind(1, key);
    if (s.Step() != SQLITE_ROW)
        return std::nullopt;
    return static_cast<std::size_t>(s.Int(0));
}

std::vector<std::string> RegistryStore::ValueNames(Key key) const {
    std::vector<std::string> names;
    Statement s(db_->handle, "SELECT name FROM registry_values WHERE key = ?1 ORDER BY folded");
    s.Bind(1, key);
    while (s.Step() == SQLITE_ROW)
        names.push_back(s.Text(0));
    return names;
}

std::optional<std::string> RegistryStore::GetString(Key key, std::string_view name) const {
    auto value = GetValue(key, name);
    if (!value || (value->type != ValueType::String && value->type != ValueType::ExpandString))
        return std::nullopt;
    if (const auto nul = value->data.find('\0'); nul != std::string::npos)
        value->data.resize(nul);
    return std::move(value->data);
}

std::optional<std::uint32_t> RegistryStore::GetDword(Key key, std::string_view name) const {
    const auto value = GetValue(key, name);
    if (!value || value->type != ValueType::Dword || value->data.size() != 4)
        return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(value->data[i])) << (8 * i);
    return v;
}

std::optional<std::string> RegistryStore::GetBinary(Key key, std::string_view name) const {
    auto value = GetValue(key, name);
    if (!value || value->type != ValueType::Binary)
        return std::nullopt;
    return std::move(value->data);
}

bool RegistryStore::SetString(Key key, std::string_view name, std::string_view text) {
    std::string data(text);
    data.push_back('\0');
    return SetValue(key, name, ValueType::String, data);
}

bool RegistryStore::SetDword(Key key, std::string_view name, std::uint32_t value) {
    std::string data(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return SetValue(key, name, ValueType::Dword, data);
}

bool RegistryStore::SetBinary(Key key, std::string_view name, std::string_view bytes) {
    return SetValue(key, name, ValueType::Binary, bytes);
}

RegistryStore::Transaction::Transaction(RegistryStore& store) : store_(store) {
    if (!store_.readOnly_ && sqlite3_get_autocommit(store_.db_->handle) != 0) {
        active_ = Exec(store_.db_->handle, "BEGIN IMMEDIATE");
    }
}

RegistryStore::Transaction::~Transaction() {
    if (active_)
        Exec(store_.db_->handle, "ROLLBACK");
}

bool RegistryStore::Transaction::Commit() {
    if (!active_)
        return false;
    active_ = false;
    if (Exec(store_.db_->handle, "COMMIT"))
        return true;
    Exec(store_.db_->handle, "ROLLBACK");
    return false;
}

RegistryStore::Snapshot::Snapshot(const RegistryStore& store) : store_(store) {
    if (sqlite3_get_autocommit(store_.db_->handle) != 0) {
        // A deferred transaction takes its read lock at the first read and keeps it.
        active_ = Exec(store_.db_->handle, "BEGIN");
    }
}

RegistryStore::Snapshot::~Snapshot() {
    if (active_)
        Exec(store_.db_->handle, "COMMIT");
}

} // namespace zelvano::platform
