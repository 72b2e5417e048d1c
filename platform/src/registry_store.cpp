// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store's keys and values: name folding, key paths, typed values and
// transactions, as SQL on the tables registry_file.cpp creates.
#include "zelvano/platform/registry_store.h"

#include "registry_sqlite.h"
#include "zelvano/core/unicode.h"

#include <cwctype>
#include <locale.h>
#include <utility>

namespace zelvano::platform {
namespace {

using registry_sql::Exec;
using registry_sql::Statement;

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

} // namespace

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
        core::AppendUtf8(UpperCase(c), out);
        i += static_cast<std::size_t>(length);
    }
    return out;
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
