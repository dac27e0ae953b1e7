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
// the setter returns, so it survives the process being killed right after; only then is it traced
// ("store" for the game's writes, "set" for outside ones). A write that is not committed is
// logged (one line naming the store and the key) and not traced.
//
// Before the first open() and after close() the store lives in memory: a deliberate choice of the
// caller (tests, benchmarks), whose writes count as stored. Otherwise the store keeps what can be
// kept, and open() says once, in one log line with the reason, what it could not do:
// - another process holds the file locked: open() retries for `openWaitMs`, then gives up for the
//   run; reads return defaults and writes are logged, never kept in memory behind the file's back;
// - the folder takes no new file (read-only): a store file already there is read, writes are
//   logged; with no file there, reads return defaults;
// - the file is not a readable database of ours (garbage, damaged pages, another program's
//   table, a file shorter than its pages): the rows a plain scan still reads whole are carried
//   into a fresh store that takes its place, and the file is renamed to
//   `<file>.corrupt-<unix-time>` (never deleted); when no fresh store can be made or take those
//   rows (a full disk), the file stays where it was for a later launch and nothing is kept;
// - no store can be made at the path (missing folder, a folder in the way): as when locked.
// open() returns true only when writes reach the file. A statement that meets a lock later waits
// `busyTimeoutMs`, then fails with a log line. Nothing here throws or crashes on bad input.
//
// Threads: main thread only (one SQLite connection, no locking of our own).
#pragma once

#include <cstdint>
#include <string>
#include "engine/core/service.h"

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// How the store waits for a database that another process holds locked.
struct KeyValueStoreSettings {
    int openWaitMs = 2000;    // open() retries a locked file this long before it gives up
    int busyTimeoutMs = 200;  // afterwards: a read or write waits this long for a lock
};

class KeyValueStore {
public:
    KeyValueStore();
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Opens (creates) the store at `file`; the folder must exist. True when writes reach the
    // file; see the manual for what happens otherwise.
    bool open(const std::string& file, const KeyValueStoreSettings& settings = {});
    // Closes the file; until the next open() a fresh in-memory store is used.
    void close();
    // The file named by the last open(), or empty while the in-memory store is used.
    const std::string& file() const { return file_; }

    // Reads; `def` when the key is missing, stored with another type, or the read fails.
    bool getBool(const std::string& key, bool def) const;
    int32_t getInt(const std::string& key, int32_t def) const;
    std::string getString(const std::string& key, const std::string& def = "") const;

    // Game writes, traced as "store" {key, value} once committed.
    void setBool(const std::string& key, bool v);
    void setInt(const std::string& key, int32_t v);
    void setString(const std::string& key, const std::string& v);

    // Outside writes (the Java activity, --set, the script's `set`), typed by parseText and traced
    // as "set" {key, value} once committed.
    void setFromText(const std::string& key, const std::string& text);
    // "true"/"false" -> boolean, a decimal 32-bit integer ("-12", no sign '+', no spaces) ->
    // number, anything else (also "") -> string.
    static nlohmann::json parseText(const std::string& text);

private:
    enum class Type { Bool, Int, String };
    enum class OpenResult { Ok, NotAStore, Locked, Unusable };

    // Opens `path` (":memory:" for memory) into db_ with its statements; error text in `why`.
    OpenResult attach(const std::string& path, std::string& why);
    // Sets the damaged file_ aside and starts a fresh store there with the rows still readable;
    // puts it back when that cannot be done.
    bool replaceDamaged(const std::string& why);
    void detach();
    void useMemory();
    // True when `key` is stored with type `type`; the value is then column 1 until finishRead().
    bool find(const std::string& key, Type type) const;
    void finishRead() const;
    // Commits one key; false (and one log line) when it is not stored.
    bool write(const std::string& key, Type type, int32_t number, const std::string* text);
    // The upsert itself, without logging; true when committed.
    bool step(const std::string& key, Type type, int32_t number, const std::string* text);
    const char* name() const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::string file_;
    KeyValueStoreSettings settings_;
};

// The key-value store of the engine that is alive.
inline KeyValueStore& store() {
    return ServiceSlot<KeyValueStore>::get();
}

}  // namespace engine
