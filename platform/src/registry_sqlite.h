// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SQLite pieces the settings store's files share: the connection it owns and a
// prepared statement that finalises itself.

#include "zelvano/platform/registry_store.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano::platform {

struct RegistryStore::Db {
    sqlite3* handle = nullptr;
    ~Db() { sqlite3_close_v2(handle); }
};

namespace registry_sql {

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

inline bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

inline std::optional<std::int64_t> PragmaInt(sqlite3* db, const char* sql, int& rc) {
    Statement s(db, sql);
    rc = s.Step();
    if (rc != SQLITE_ROW)
        return std::nullopt;
    return s.Int(0);
}

} // namespace registry_sql
} // namespace zelvano::platform
