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
// holds already is traced at once, without waiting for the disk. Writes made inside inOneCommit()
// are committed together when it returns, in one transaction (none when they leave the file as
// it was); meanwhile the trace holds its lines, so that each write's line keeps its place among
// the other events and is written once the commit has returned.
//
// A new store (no file at the path when open() is called) is made by its first commit, not by
// open(): the file is written whole with that commit's keys in an unnamed file in its folder,
// synced, and given its name only then and only if nothing has that name yet (new_file.h; two
// waits for the disk, where SQLite making the file and its journal takes four). A kill at any
// moment leaves no store file, or the whole new one with every write traced as stored; a launch
// that writes nothing leaves none. A journal left beside a missing store belongs to no database
// and is removed first. A file that another process puts at the path meanwhile (its own store, a
// symbolic link) is never replaced: it is opened and written as an existing store would be (a
// link refused, locked held as below). Where the file system has no unnamed files, SQLite makes
// the file as before. Until its first commit a new store reads nothing, not even keys another
// process writes into a file it made there meanwhile.
//
// Reads are served from memory: a key's value is kept once read or written, together with the
// bytes of the file's header that every commit changes (SQLite increments the change counter in
// the header at each commit of a rollback-journal database, and writes it before the commit is
// complete). Each read compares that header, read without a lock (one read of 24 bytes), with the
// one the kept values were read under, itself read inside their transaction; when another process
// has committed since, every kept value is dropped and the key is read again in a transaction of
// its own. SQLite's own page cache rests on the same bytes. So a read sees every commit that
// another process completed before it began, as one read transaction would; a WAL database
// (another program may switch the file) keeps its header through commits, and is never served
// from memory. A write of the value the kept one says the file holds is traced without a
// transaction, under the same check; otherwise its transaction leaves a key holding its value as
// it was (no page written, no wait for the disk).
//
// A game frame never waits for another process's lock: a write that meets one is held in memory
// (reads see it), tried again at every frame (retryWaiting()) without waiting, and traced once it
// is committed; writes after it wait behind it, so none overtakes another. finishWaiting(), and
// close(), give the held writes one bounded wait (`openWaitMs`) and log each one still not stored.
// A value longer than kMaxValueBytes is refused (logged, not stored).
//
// Before the first open() and after close() the store lives in memory: a deliberate choice of the
// caller (tests, benchmarks), whose writes count as stored (made at its first use). Otherwise the
// store keeps what can be kept, and open() says once, in one log line with the reason, what it
// could not do:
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
// open() returns true only when writes reach the file (for a new store: when they will). A read
// that meets a lock later waits `busyTimeoutMs`, then fails with a log line. Nothing here throws
// or crashes on bad input.
//
// Threads: main thread only (one SQLite connection, no locking of our own).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/service.h"

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_file;

namespace engine {

// How the store waits for a database that another process holds locked.
struct KeyValueStoreSettings {
    int openWaitMs = 2000;    // open() retries a locked file this long before it gives up
    int busyTimeoutMs = 200;  // afterwards: a read waits this long for a lock
    // Tests only: called at each step of a damaged store's repair ("row" after each carried key
    // is written, "filled", "aside", "replaced"), so that a test can end the process there.
    std::function<void(const char* step)> repairStep = nullptr;
    // Tests only: called at each step of making a new store's file ("written", "synced",
    // "named", "folder synced": see new_file.h).
    std::function<void(const char* step)> newStoreStep = nullptr;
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

    // Reads; `def` when the key is missing, stored with another type, or the read fails. Not
    // const: a read may open the file and fills the read cache.
    bool getBool(const std::string& key, bool def);
    int32_t getInt(const std::string& key, int32_t def);
    std::string getString(const std::string& key, const std::string& def = "");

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
    // set-up) and commits what they wrote in one transaction when it returns: one wait for the disk
    // instead of one per key, none when the file holds every last value already. Reads meanwhile
    // see the writes. The trace is held until the commit has returned (Trace::hold), so each write
    // is traced in its place among the other events, and only once stored; when the commit fails,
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
    // How many commits have changed this store's file since it was opened (each waits for the
    // disk; the making of a new store's file counts as one): tests and benchmarks.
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
    enum class Control { Begin, BeginRead, Commit, Rollback };
    // What a new store's first commit did: made the file with its writes, failed, or found a
    // file at the path that is to be opened and written like any other.
    enum class Made { Made, Failed, Taken };
    // The bytes of the file's header that a commit changes (bytes 16 to 39: the file format, the
    // change counter that every commit of a rollback-journal database increments, the page
    // count and the free list), read without a lock.
    struct Header {
        std::array<unsigned char, 24> bytes{};
        bool operator==(const Header&) const = default;
        std::uint32_t counter() const;
    };
    // What the file holds under a key, as the read cache keeps it.
    struct Cached {
        bool valid = false;  // a row whose type name and value's type agree, one of ours
        Type type = Type::Bool;
        std::int64_t number = 0;
        std::string text;
        bool is(Type t) const { return valid && type == t; }
    };

    // Opens `path` (":memory:" for memory) into db_ with its statements; error text in `why`.
    // `waitMs`: how long a lock held by another process is waited for. `made`: a file this
    // store has just made whole (no checks).
    OpenResult attach(const std::string& path, std::string& why, int waitMs, bool made = false);
    // Sets the damaged file_ aside and starts a fresh store there with the rows still readable;
    // puts it back when that cannot be done.
    bool replaceDamaged(const std::string& why);
    void detach();
    void useMemory();
    // The key as the file holds it (nullptr when there is no table or the read fails): from the
    // read cache while the file's header is the one the cache was read under, else read in a
    // transaction of its own.
    const Cached* lookup(const std::string& key);
    const Cached* readThrough(const std::string& key);
    // The file's header now; false when it cannot be read or the file is not in the
    // rollback-journal format (another process made it a WAL database): no caching then.
    bool fileState(Header& h) const;
    // True when the read cache is that of the file's state now.
    bool cacheCurrent() const;
    void dropCache();
    // True when the read cache says the file holds `w`'s key with `w`'s type and value.
    bool cacheHolds(const Write& w) const;
    // After a commit of `writes`: the cache takes them when nothing else changed the file since
    // `before` (read inside the transaction; null when it could not be) and is emptied otherwise.
    void remember(const std::vector<const Write*>& writes, const Header* before, bool changed);
    // Prepares the statements (null all when it fails); SQLite's result.
    int prepare();
    int prepareControl();
    void finalizeAll();
    // Makes the table of a new store, and its statements, in the transaction that is open.
    Step createTable();
    // True when upsert_ can be used, or will be once the table (or the file) is made.
    bool writable() const { return upsert_ != nullptr || schemaPending_ || fresh_ || deferred_; }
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
    // A new store's first commit: the file made whole with `writes` (see new_file.h).
    Made makeFile(const std::vector<const Write*>& writes, std::string& why);
    // The bytes of a store file holding `writes` (made in memory).
    static bool newImage(const std::vector<const Write*>& writes, std::string& image,
                         std::string& why);
    // The cache takes `writes` as the file's values.
    void cacheWrites(const std::vector<const Write*>& writes);
    // Opens what deferred_ says is still to be opened, waiting `waitMs` for a lock at most.
    Step ensureAttached(int waitMs, std::string& why);
    void traceWrite(const Write& w);
    // The upsert itself, in the transaction that is open, without logging.
    Step step(const std::string& key, Type type, int32_t number, const std::string* text);
    Step step(const Write& w) {
        return step(w.key, w.type, w.number, w.type == Type::String ? &w.text : nullptr);
    }
    Step control(Control c);
    void logNotStored(const std::string& key, const std::string& why) const;
    const char* name() const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* controls_[4] = {};  // by Control
    sqlite3_file* dbFile_ = nullptr;  // SQLite's own handle of the file, for its header
    std::string file_;
    std::string error_;  // SQLite's message for the last step or control that failed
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
    // No file at the path at open(): the first commit makes it (makeFile).
    bool fresh_ = false;
    // The store is opened when first needed: the in-memory one (until open(), after close()),
    // a new store's file once made, a file another process made at its path meanwhile.
    bool deferred_ = false;
    int ownFd_ = -1;  // a new store's file while deferred_, for its header
    // The read cache: what the file held under each key when its header was cachedAt_; every key
    // the file holds when cacheComplete_ (a key not there is missing).
    std::unordered_map<std::string, Cached> cache_;
    std::optional<Header> cachedAt_;
    bool cacheComplete_ = false;
    Cached uncached_;  // a value read while the file's state could not be told
};

// The key-value store of the engine that is alive.
inline KeyValueStore& store() {
    return ServiceSlot<KeyValueStore>::get();
}

}  // namespace engine
