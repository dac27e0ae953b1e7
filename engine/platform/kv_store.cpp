#include "engine/platform/kv_store.h"

#include <sqlite3.h>

#include <charconv>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// One table; the type is kept beside the value because SQLite's own column types cannot tell a
// boolean from an integer. WITHOUT ROWID: the key is the only way rows are ever looked up.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('bool', 'int', 'string')),"
    " value NOT NULL"
    ") WITHOUT ROWID";
constexpr const char* kSelect = "SELECT type, value FROM kv WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

// Rollback journal with synchronous=FULL: each statement is its own transaction (autocommit), and
// the commit fsyncs the journal and the database before sqlite3_step returns. A write that has
// returned is therefore in the file itself, surviving a kill of the process and a power cut alike;
// a kill in the middle of a write leaves a hot journal that the next open rolls back. WAL would
// save a few milliseconds per write, which the game (a handful of writes per scene) does not
// need, and it would leave -wal/-shm files beside the store between runs.
constexpr const char* kPragmas = "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL";

const char* typeName(int t) {
    static const char* const names[] = {"bool", "int", "string"};
    return names[t];
}

// A result code that says the file's bytes are not a usable database of ours.
bool isDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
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

// Renames the damaged file and its journal files (a stale journal must not be replayed into the
// fresh store). Empty path when the file itself could not be renamed.
fs::path moveAside(const std::string& file, std::string& why) {
    fs::path aside = asideName(file);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        why = ec.message();
        return {};
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path side = file + suffix;
        if (fs::exists(side, ec)) fs::rename(side, aside.string() + suffix, ec);
    }
    return aside;
}

}  // namespace

KeyValueStore::KeyValueStore() {
    useMemory();
}

KeyValueStore::~KeyValueStore() {
    detach();
}

bool KeyValueStore::open(const std::string& file, const KeyValueStoreSettings& settings) {
    detach();
    settings_ = settings;
    std::string why;
    OpenResult result = attach(file, why);
    if (result == OpenResult::Ok) {
        file_ = file;
        return true;
    }
    if (result == OpenResult::NotAStore) {
        detach();
        std::string moveWhy;
        fs::path aside = moveAside(file, moveWhy);
        if (aside.empty()) {
            log("key-value store %s is not a readable database (%s) and cannot be moved "
                "aside (%s); using an in-memory store",
                file.c_str(), why.c_str(), moveWhy.c_str());
            useMemory();
            return false;
        }
        std::string freshWhy;
        if (attach(file, freshWhy) == OpenResult::Ok) {
            file_ = file;
            log("key-value store %s is not a readable database (%s); kept it as %s and started a "
                "fresh store",
                file.c_str(), why.c_str(), aside.c_str());
            return true;
        }
        detach();
        log("key-value store %s is not a readable database (%s); kept it as %s, but a fresh store "
            "cannot be made (%s); using an in-memory store",
            file.c_str(), why.c_str(), aside.c_str(), freshWhy.c_str());
        useMemory();
        return false;
    }
    detach();
    log("key-value store %s cannot be opened (%s); using an in-memory store", file.c_str(),
        why.c_str());
    useMemory();
    return false;
}

void KeyValueStore::close() {
    detach();
    useMemory();
}

KeyValueStore::OpenResult KeyValueStore::attach(const std::string& path, std::string& why) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](int code) {
        why = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        return isDamage(code) ? OpenResult::NotAStore : OpenResult::Unusable;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, settings_.busyTimeoutMs);

    // SQLite reads the file lazily: a check is the first read, and it finds a garbage header as
    // well as damaged pages behind a good one. A new (empty) file passes.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            std::string verdict = text != nullptr ? text : "";
            sqlite3_finalize(check);
            if (verdict != "ok") {
                // The check's report spans lines; the log wants one.
                for (auto& c : verdict) {
                    if (c == '\n') c = ' ';
                }
                why = "integrity check: " + verdict;
                return OpenResult::NotAStore;
            }
        } else {
            sqlite3_finalize(check);
            return fail(rc);
        }
    } else {
        return fail(rc);
    }

    rc = sqlite3_exec(db_, kPragmas, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    // A database with a table of that name but other columns is someone else's file: set it aside
    // like a damaged one rather than writing into it.
    rc = sqlite3_prepare_v2(db_, kSelect, -1, &select_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return (rc & 0xff) == SQLITE_ERROR || isDamage(rc) ? OpenResult::NotAStore
                                                           : OpenResult::Unusable;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        log("key-value store %s is read-only; writes will be dropped", path.c_str());
    }
    return OpenResult::Ok;
}

void KeyValueStore::detach() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    select_ = nullptr;
    upsert_ = nullptr;
    // close_v2 cannot fail for a busy connection: statements are finalised above.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    file_.clear();
}

void KeyValueStore::useMemory() {
    std::string why;
    if (attach(":memory:", why) != OpenResult::Ok) {
        // Only when memory itself runs out; reads then return defaults and writes log.
        log("key-value store (in memory) cannot be made (%s)", why.c_str());
        detach();
    }
}

const char* KeyValueStore::name() const {
    return file_.empty() ? "(in memory)" : file_.c_str();
}

bool KeyValueStore::find(const std::string& key, Type type) const {
    if (select_ == nullptr) return false;
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
        const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
        int want = type == Type::String ? SQLITE_TEXT : SQLITE_INTEGER;
        if (stored != nullptr && std::string(stored) == typeName(static_cast<int>(type)) &&
            sqlite3_column_type(select_, 1) == want) {
            return true;
        }
    } else if (rc != SQLITE_DONE) {
        log("key-value store %s: cannot read key \"%s\": %s", name(), key.c_str(),
            sqlite3_errmsg(db_));
    }
    finishRead();
    return false;
}

void KeyValueStore::finishRead() const {
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
}

bool KeyValueStore::getBool(const std::string& key, bool def) const {
    if (!find(key, Type::Bool)) return def;
    bool v = sqlite3_column_int64(select_, 1) != 0;
    finishRead();
    return v;
}

int32_t KeyValueStore::getInt(const std::string& key, int32_t def) const {
    if (!find(key, Type::Int)) return def;
    sqlite3_int64 v = sqlite3_column_int64(select_, 1);
    finishRead();
    // Only an outside edit of the file can put a wider number here.
    if (v < INT32_MIN || v > INT32_MAX) return def;
    return static_cast<int32_t>(v);
}

std::string KeyValueStore::getString(const std::string& key, const std::string& def) const {
    if (!find(key, Type::String)) return def;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
    std::string v(text != nullptr ? text : "",
                  static_cast<size_t>(sqlite3_column_bytes(select_, 1)));
    finishRead();
    return v;
}

void KeyValueStore::write(const std::string& key, Type type, int32_t number,
                          const std::string* text) {
    if (upsert_ == nullptr) {
        log("key-value store %s: cannot write key \"%s\": no store", name(), key.c_str());
        return;
    }
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(upsert_, 2, typeName(static_cast<int>(type)), -1, SQLITE_STATIC);
    if (text != nullptr) {
        sqlite3_bind_text(upsert_, 3, text->data(), static_cast<int>(text->size()),
                          SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_int(upsert_, 3, number);
    }
    int rc = sqlite3_step(upsert_);
    if (rc != SQLITE_DONE) {
        log("key-value store %s: cannot write key \"%s\": %s", name(), key.c_str(),
            sqlite3_errmsg(db_));
    }
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
}

void KeyValueStore::setBool(const std::string& key, bool v) {
    engine::trace().emit("store", {{"key", key}, {"value", v}});
    write(key, Type::Bool, v ? 1 : 0, nullptr);
}

void KeyValueStore::setInt(const std::string& key, int32_t v) {
    engine::trace().emit("store", {{"key", key}, {"value", v}});
    write(key, Type::Int, v, nullptr);
}

void KeyValueStore::setString(const std::string& key, const std::string& v) {
    engine::trace().emit("store", {{"key", key}, {"value", v}});
    write(key, Type::String, 0, &v);
}

nlohmann::json KeyValueStore::parseText(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    int32_t number = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, number);
    if (!text.empty() && ec == std::errc() && ptr == end) return number;
    return text;
}

void KeyValueStore::setFromText(const std::string& key, const std::string& text) {
    nlohmann::json value = parseText(text);
    engine::trace().emit("set", {{"key", key}, {"value", value}});
    if (value.is_boolean()) {
        write(key, Type::Bool, value.get<bool>() ? 1 : 0, nullptr);
    } else if (value.is_number_integer()) {
        write(key, Type::Int, value.get<int32_t>(), nullptr);
    } else {
        write(key, Type::String, 0, &text);
    }
}

}  // namespace engine
