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
// logged (one line naming the store and the key) and not traced. A write of the value the file
// holds already is traced at once, without a commit. A new store's file gets its table with its
// first write, in that write's transaction. Writes made inside inOneCommit() are committed
// together when it returns, with one sync of the disk (none when they leave the file as it was);
// meanwhile the trace holds its lines, so that each write's line keeps its place among the other
// events and is written once the commit has returned.
//
// A game frame never waits for another process's lock: a write that meets one is held in memory
// (reads see it), tried again at every frame (retryWaiting()) without waiting, and traced once it
// is committed; writes after it wait behind it, so none overtakes another. finishWaiting(), and
// close(), give the held writes one bounded wait (`openWaitMs`) and log each one still not stored.
// A value longer than kMaxValueBytes is refused (logged, not stored).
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
//   A damaged store is repaired in a temporary file beside it (`<file>.repair`) that is renamed
//   over it only once it holds every carried key, so a kill at any moment leaves either the
//   damaged file (repaired again at the next open) or the whole repaired store;
// - no store can be made at the path (missing folder, a folder in the way, a symbolic link: the
//   store never writes through one): as when locked.
// open() returns true only when writes reach the file. A read that meets a lock later waits
// `busyTimeoutMs`, then fails with a log line. Nothing here throws or crashes on bad input.
//
// Threads: main thread only (one SQLite connection, no locking of our own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/service.h"

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// How the store waits for a database that another process holds locked.
struct KeyValueStoreSettings {
    int openWaitMs = 2000;    // open() retries a locked file this long before it gives up
    int busyTimeoutMs = 200;  // afterwards: a read waits this long for a lock
    // Tests only: called at each step of a damaged store's repair ("row" after each carried key
    // is written, "filled", "aside", "replaced"), so that a test can end the process there.
    std::function<void(const char* step)> repairStep = nullptr;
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

    // The longest string value the store keeps. The largest value the game writes is a promotion
    // feed's text, which the HTTP client already bounds at 1 MiB; anything longer comes from
    // outside (a script's `set`) and would be read back by every later launch.
    static constexpr std::size_t kMaxValueBytes = 1 << 20;

    // Runs `writes` (any of the setters, reads too, and any other work: a launch, a scene's
    // set-up) and commits what they wrote in one transaction when it returns: one sync instead of
    // one per key, none when the file holds every last value already. Reads meanwhile see the
    // writes. The trace is held until the commit has returned (Trace::hold), so each write is
    // traced in its place among the other events, and only once stored; when the commit fails,
    // the writes' lines are taken back and each key is logged as not stored (after the held
    // lines). Nested calls join the outer one: a nested call's writes are not stored when it
    // returns, only when the outermost does.
    void inOneCommit(const std::function<void()>& writes);

    // Tries the writes held back by another process's lock again, without waiting (once a frame).
    void retryWaiting();
    // Gives the held writes one wait of `openWaitMs` for the lock, and logs each one that is still
    // not stored (the end of a run, before its trace closes).
    void finishWaiting();
    // How many writes are held back by a lock.
    std::size_t waiting() const { return waiting_.size(); }
    // How many transactions this store has committed to its file since it was opened (each is
    // one sync of the disk): tests and benchmarks.
    std::uint64_t commits() const { return commits_; }

private:
    enum class Type { Bool, Int, String };
    enum class OpenResult { Ok, NotAStore, Locked, Unusable };
    // One write as the setters hand it over, with the trace event it gets once committed.
    struct Write {
        std::string key;
        Type type;
        int32_t number;
        std::string text;
        const char* event;  // "store" or "set"
        nlohmann::json value;
        std::size_t ticket = 0;  // its held trace line while its batch is open (Trace)
    };
    enum class Step { Done, Busy, Failed };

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
    // Prepares select_ and upsert_ (null both when it fails); SQLite's result.
    int prepare();
    // Makes the table of a new store, and its statements, in the transaction that is open.
    Step createTable();
    // True when upsert_ can be used, or will be once the table is made.
    bool writable() const { return upsert_ != nullptr || schemaPending_; }
    // True when the file holds `w`'s key with `w`'s type and value already (asked without
    // waiting for another process's lock: false then).
    bool holds(const Write& w);
    // The latest write of `key` not in the file yet (the open batch's, or one held by a lock), or
    // null.
    const Write* held(const std::string& key) const;
    // Commits (or holds, or logs) one write and traces it once committed.
    void write(Write w);
    // Holds `w` until the lock goes (a later write of the same key replaces it).
    void hold(Write w);
    // Commits the held writes in one transaction, waiting `waitMs` for the lock at most.
    bool commitWaiting(int waitMs);
    // Commits an ended batch, or holds or logs its writes (taking their lines back).
    void commitBatch(std::vector<Write> batch);
    // Writes `writes` in one transaction, waiting `waitMs` for the lock at most; the reason in
    // `why` when it fails. Nothing to write commits nothing.
    Step commitTogether(const std::vector<const Write*>& writes, int waitMs, std::string& why);
    void traceWrite(const Write& w);
    // The upsert itself, without logging.
    Step step(const std::string& key, Type type, int32_t number, const std::string* text);
    Step step(const Write& w) {
        return step(w.key, w.type, w.number, w.type == Type::String ? &w.text : nullptr);
    }
    // Runs a statement of transaction control ("BEGIN IMMEDIATE", "COMMIT", "ROLLBACK").
    Step control(const char* sql);
    void logNotStored(const std::string& key, const std::string& why) const;
    const char* name() const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::string file_;
    KeyValueStoreSettings settings_;
    // Writes held back by another process's lock, in the order they were made.
    std::vector<Write> waiting_;
    // The batch of inOneCommit(): its depth and its writes so far, in order.
    int batchDepth_ = 0;
    std::vector<Write> batch_;
    std::uint64_t commits_ = 0;
    // A new store's table is made with its first write: until then reads find nothing.
    bool schemaPending_ = false;
    bool tableInTransaction_ = false;  // the open transaction made it
};

// The key-value store of the engine that is alive.
inline KeyValueStore& store() {
    return ServiceSlot<KeyValueStore>::get();
}

}  // namespace engine
