// Key-value store: the game's persistent settings and progress (sound on, chosen girl, counters),
// kept in one SQLite database file in the writable directory.
//
//   auto& store = engine::store();
//   store.open(dataDir + "/store.db");
//   store.setBool("soundOn", false);  bool on = store.getBool("soundOn", true);
//
// Values are booleans, 32-bit signed integers or strings, stored with their type. Keys are
// case-sensitive and never deleted. A read of a missing key, or of a key stored with another type
// (getInt on a string), returns the caller's default. Every write is committed on its own before
// the setter returns, so it survives the process being killed right after.
//
// On failure: a file that is not a readable database is renamed to `<file>.corrupt-<unix-time>`
// (never deleted) and a fresh store starts in its place, with one log line naming both files. If no
// store can be made at the path (missing folder, a folder in the way, the file locked by another
// process), an in-memory store is used for the rest of the run and open() returns false. A busy or
// failed statement logs one line naming the store file; reads then return the default and writes
// are dropped. Nothing here throws or crashes on bad input.
//
// Threads: main thread only (one SQLite connection, no locking of our own).
#pragma once

#include <cstdint>
#include <string>
#include "engine/core/engine.h"

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// How the store waits for a database that another process holds locked.
struct KeyValueStoreSettings {
    int busyTimeoutMs = 200;  // wait this long for a lock before a statement gives up
};

class KeyValueStore {
public:
    KeyValueStore();
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Opens (creates) the store at `file`; the folder must exist. See the manual for failures.
    bool open(const std::string& file, const KeyValueStoreSettings& settings = {});
    // Closes the file; until the next open() a fresh in-memory store is used.
    void close();
    // The file in use, or empty for the in-memory store.
    const std::string& file() const { return file_; }

    // Reads; `def` when the key is missing, stored with another type, or the read fails.
    bool getBool(const std::string& key, bool def) const;
    int32_t getInt(const std::string& key, int32_t def) const;
    std::string getString(const std::string& key, const std::string& def = "") const;

    // Game writes, traced as "store" {key, value}.
    void setBool(const std::string& key, bool v);
    void setInt(const std::string& key, int32_t v);
    void setString(const std::string& key, const std::string& v);

    // Outside writes (the Java activity, --set, the script's `set`), typed by parseText and traced
    // as "set" {key, value}.
    void setFromText(const std::string& key, const std::string& text);
    // "true"/"false" -> boolean, a decimal 32-bit integer ("-12", no sign '+', no spaces) ->
    // number, anything else (also "") -> string.
    static nlohmann::json parseText(const std::string& text);

private:
    enum class Type { Bool, Int, String };
    enum class OpenResult { Ok, NotAStore, Unusable };

    // Opens `path` (":memory:" for memory) into db_ with its statements; error text in `why`.
    OpenResult attach(const std::string& path, std::string& why);
    void detach();
    void useMemory();
    // True when `key` is stored with type `type`; the value is then column 1 until finishRead().
    bool find(const std::string& key, Type type) const;
    void finishRead() const;
    void write(const std::string& key, Type type, int32_t number, const std::string* text);
    const char* name() const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::string file_;
    KeyValueStoreSettings settings_;
};

}  // namespace engine
