// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store's file: opening it private, telling a store of ours from an empty or
// damaged file, moving a damaged one aside, and creating the tables.
#include "zelvano/platform/registry_store.h"

#include "registry_sqlite.h"
#include "zelvano/platform/diagnostics.h"
#include "zelvano/platform/xdg_dirs.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zelvano::platform {
namespace {

namespace fs = std::filesystem;
using registry_sql::Exec;
using registry_sql::PragmaInt;
using registry_sql::Statement;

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

fs::path UserRegistryPath() {
    if (const char* forced = std::getenv("ZELVANO_REGISTRY"); forced != nullptr && *forced != '\0')
        return forced;
    return XdgConfigHome() / "zelvano" / "registry.db";
}

RegistryStore::RegistryStore(std::unique_ptr<Db> db, fs::path path, bool readOnly)
    : db_(std::move(db)), path_(std::move(path)), readOnly_(readOnly) {}
RegistryStore::~RegistryStore() = default;

RegistryStore::OpenResult RegistryStore::Open(const fs::path& path, Mode mode) {
    OpenResult result = OpenQuietly(path, mode);
    if (diag::Enabled(diag::Category::Settings)) {
        std::string line = "store " + path.string() + (mode == Mode::ReadOnly ? " (read-only): " : ": ");
        if (result.store)
            line += result.movedTo.empty()
                        ? "open"
                        : "was damaged, moved to " + result.movedTo.string() + "; a fresh one is open";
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

} // namespace zelvano::platform
