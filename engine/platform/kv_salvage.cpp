#include "engine/platform/kv_salvage.h"

#include <sqlite3.h>

#include "engine/platform/strict_read_vfs.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <map>
#include <system_error>

namespace engine::kv {

namespace {

namespace fs = std::filesystem;

// A URI naming `file` opened immutable: SQLite then takes no lock, never looks at a journal and
// never writes a byte, so the damaged file is kept exactly as it was found. Everything but
// unreserved characters and '/' is percent-encoded ('?', '#' and '%' would otherwise end or
// change the path).
std::string immutableUri(const std::string& file) {
    std::string uri = "file:";
    for (unsigned char c : file) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri + "?immutable=1";
}

std::string columnText(sqlite3_stmt* stmt, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return {text != nullptr ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col))};
}

// The row at the statement's cursor, if it is one the store could have written.
bool readRow(sqlite3_stmt* stmt, Row& row) {
    if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return false;
    row.key = columnText(stmt, 0);
    row.type = columnText(stmt, 1);
    int valueType = sqlite3_column_type(stmt, 2);
    if (row.type == "string") {
        if (valueType != SQLITE_TEXT) return false;
        row.text = columnText(stmt, 2);
        return true;
    }
    if (row.type != "bool" && row.type != "int") return false;
    if (valueType != SQLITE_INTEGER) return false;
    sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    row.number = static_cast<int32_t>(v);
    if (row.type == "bool") row.number = row.number != 0 ? 1 : 0;
    return true;
}

// Steps `sql` until it ends or meets damage, adding the keys not seen yet.
void scan(sqlite3* db, const char* sql, std::map<std::string, Row>& rows) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Row row;
        if (readRow(stmt, row) && !rows.contains(row.key)) rows.emplace(row.key, std::move(row));
    }
    sqlite3_finalize(stmt);
}

// `<file>.corrupt-<unix-time>`, with a counter when that name is taken (two in one second).
fs::path asideName(const std::string& file) {
    std::string base =
        file + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    fs::path candidate = base;
    std::error_code ec;
    for (int n = 1; fs::exists(candidate, ec) || fs::is_symlink(candidate, ec); ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

}  // namespace

std::vector<Row> readableRows(const std::string& file) {
    sqlite3* db = nullptr;
    std::map<std::string, Row> rows;
    // Through the strict layer: the bytes a cut took away are a read error that ends the scan,
    // never zeros carried as part of a value.
    int rc = sqlite3_open_v2(immutableUri(file).c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                             strictReadVfs());
    if (rc == SQLITE_OK) {
        // A b-tree is walked from one end: damage in the middle stops the forward scan, and the
        // backward one reaches the rows behind it.
        scan(db, "SELECT key, type, value FROM kv ORDER BY key ASC", rows);
        scan(db, "SELECT key, type, value FROM kv ORDER BY key DESC", rows);
    }
    sqlite3_close_v2(db);
    std::vector<Row> out;
    out.reserve(rows.size());
    for (auto& [key, row] : rows) out.push_back(std::move(row));
    return out;
}

// A second name for the damaged file, so that the file itself can stay where it is until its
// replacement is whole: a hard link (the same bytes, nothing copied), else a copy.
fs::path keepAside(const std::string& file, std::string& why) {
    fs::path aside = asideName(file);
    std::error_code ec;
    fs::create_hard_link(file, aside, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(file, aside, fs::copy_options::none, ec);
        if (ec) {
            why = ec.message();
            fs::remove(aside, ec);
            return {};
        }
    }
    return aside;
}

// A stale journal must not meet the fresh store: replayed into it, it would damage it.
void moveJournalsAside(const std::string& file, const fs::path& aside) {
    std::error_code ec;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path side = file + suffix;
        if (fs::exists(side, ec)) fs::rename(side, aside.string() + suffix, ec);
    }
}

}  // namespace engine::kv
