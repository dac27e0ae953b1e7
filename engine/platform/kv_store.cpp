#include "engine/platform/kv_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/kv_salvage.h"
#include "engine/platform/new_file.h"
#include "engine/platform/user_files.h"

namespace engine {

namespace {

// One table; the type is kept beside the value because SQLite's own column types cannot tell a
// boolean from an integer. WITHOUT ROWID: the key is the only way rows are ever looked up.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('bool', 'int', 'string')),"
    " value NOT NULL"
    ") WITHOUT ROWID";
constexpr const char* kHasTable =
    "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'kv'";
constexpr const char* kSelect = "SELECT type, value FROM kv WHERE key = ?1";
// A key that holds the value (and its type) already is left as it is: a transaction that changes
// no row writes no page, so it commits without a journal and without waiting for the disk.
constexpr const char* kUpsert =
    "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"
    " WHERE kv.type IS NOT excluded.type OR typeof(kv.value) IS NOT typeof(excluded.value)"
    " OR kv.value IS NOT excluded.value";
constexpr const char* kControls[] = {"BEGIN IMMEDIATE", "BEGIN", "COMMIT", "ROLLBACK"};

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

// Binds one row's key, type and value to `stmt` (kUpsert) and runs it; SQLite's result.
int runUpsert(sqlite3_stmt* stmt, const std::string& key, int type, int32_t number,
              const std::string* text) {
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, typeName(type), -1, SQLITE_STATIC);
    if (text != nullptr) {
        sqlite3_bind_text(stmt, 3, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_int(stmt, 3, number);
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc;
}

// A result code that says the file's bytes are not a usable database of ours.
bool isDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Why no new file can be made beside `file` (errno's text), or "" when one can: a real attempt,
// since permissions alone do not tell (root writes through them, a read-only mount refuses all).
std::string folderUnwritable(const std::string& file) {
    std::string probe = file + ".write-test-" + std::to_string(static_cast<long>(getpid()));
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return "";
        }
        // Left behind by a killed run with the same process id.
        if (errno != EEXIST || ::unlink(probe.c_str()) != 0) break;
    }
    return std::strerror(errno);
}

// The one number a pragma answers, or -1.
sqlite3_int64 pragmaNumber(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_int64 n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        n = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return n;
}

// Why the file at `path` is shorter than the pages of the database in it, or "" when it is not.
// SQLite reads the bytes past the end of a file as zeros, so a store cut inside a page (a copy
// that stopped, a disk that filled) passes the integrity check whenever the page's own structure
// is still whole, and a value that lay across the cut would be read with zeros for its end.
std::string cutShort(sqlite3* db, const std::string& path) {
    const sqlite3_int64 pageSize = pragmaNumber(db, "PRAGMA page_size");
    const sqlite3_int64 pages = pragmaNumber(db, "PRAGMA page_count");
    std::error_code ec;
    const auto size = static_cast<sqlite3_int64>(std::filesystem::file_size(path, ec));
    if (ec || pageSize <= 0 || pages <= 0 || size >= pages * pageSize) return "";
    return "the file ends after " + std::to_string(size) + " bytes, inside its " +
           std::to_string(pages) + " pages of " + std::to_string(pageSize) + " bytes";
}

// Makes a rename in the folder of `file` durable (the folder's own entry is synced).
void syncFolderOf(const std::string& file) {
    const std::string folder = std::filesystem::path(file).parent_path().string();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::uint32_t KeyValueStore::Header::counter() const {
    // Bytes 24 to 27 of the file, big-endian.
    return std::uint32_t{bytes[8]} << 24 | std::uint32_t{bytes[9]} << 16 |
           std::uint32_t{bytes[10]} << 8 | std::uint32_t{bytes[11]};
}

KeyValueStore::KeyValueStore() {
    useMemory();
}

KeyValueStore::~KeyValueStore() {
    finishWaiting();
    detach();
}

bool KeyValueStore::open(const std::string& file, const KeyValueStoreSettings& settings) {
    finishWaiting();
    detach();
    fresh_ = false;
    deferred_ = false;
    commits_ = 0;
    settings_ = settings;
    file_ = file;
    // Asked first: a folder that takes no new file can neither hold a journal (so no write can
    // commit) nor take a damaged file's replacement.
    std::error_code ec;
    if (std::filesystem::is_symlink(file, ec)) {
        log("key-value store %s is a symbolic link, which the store never writes through; no key "
            "can be read or kept this run",
            name());
        return false;
    }
    const std::string folderWhy = folderUnwritable(file);
    // No file yet: there is nothing to open, and nothing is made now. The first commit makes the
    // file whole, with its writes in it (makeFile).
    struct stat st {};
    if (folderWhy.empty() && ::lstat(file.c_str(), &st) != 0 && errno == ENOENT) {
        fresh_ = true;
        return true;
    }
    std::string why;
    const OpenResult result = attach(file, why, settings_.openWaitMs);
    if (result == OpenResult::Ok) {
        if (!folderWhy.empty()) {
            log("key-value store %s: its folder is read-only (%s); stored keys are read, but no "
                "write can be kept this run",
                name(), folderWhy.c_str());
            return false;
        }
        if (sqlite3_db_readonly(db_, "main") == 1) {
            log("key-value store %s is read-only; stored keys are read, but no write can be kept "
                "this run",
                name());
            return false;
        }
        return true;
    }
    detach();
    if (result == OpenResult::NotAStore && folderWhy.empty()) return replaceDamaged(why);
    if (result == OpenResult::Locked) {
        log("key-value store %s is locked by another process (%s, still after %d ms); no key can "
            "be read or kept this run",
            name(), why.c_str(), settings_.openWaitMs);
    } else if (!folderWhy.empty()) {
        log("key-value store %s cannot be opened: its folder is not writable (%s); no key can be "
            "read or kept this run",
            name(), folderWhy.c_str());
    } else {
        log("key-value store %s cannot be opened (%s); no key can be read or kept this run", name(),
            why.c_str());
    }
    return false;
}

bool KeyValueStore::replaceDamaged(const std::string& why) {
    // The repaired store is built whole beside the damaged file and renamed over it at the end:
    // a kill at any moment leaves either the damaged file, which the next launch repairs again,
    // or the repaired store; never a store without the keys that could be carried.
    const auto reached = [&](const char* what) {
        if (settings_.repairStep) settings_.repairStep(what);
    };
    const std::vector<kv::Row> rows = kv::readableRows(file_);
    const std::string damaged = file_;
    const std::string temp = file_ + ".repair";
    std::error_code ec;
    auto removeTemp = [&] {
        for (const char* suffix : {"", "-journal"}) std::filesystem::remove(temp + suffix, ec);
    };
    // A fresh store that cannot be made, or cannot take the keys still readable (a full disk),
    // leaves the damaged file in its place for a launch with room to carry them.
    auto giveUp = [&](const std::string& what, const std::string& reason) {
        detach();
        removeTemp();
        file_ = damaged;
        log("key-value store %s is not a readable database (%s), and %s (%s); left it in "
            "place for the next launch; no key can be read or kept this run",
            name(), why.c_str(), what.c_str(), reason.c_str());
        return false;
    };
    removeTemp();  // what a repair killed earlier left
    std::string freshWhy;
    if (attach(temp, freshWhy, settings_.openWaitMs) != OpenResult::Ok) {
        return giveUp("a fresh store cannot be made", freshWhy);
    }
    // One transaction: the table and the carried keys arrive together or not at all.
    bool ok = control(Control::Begin) == Step::Done;
    if (ok && schemaPending_) ok = createTable() == Step::Done;
    for (const auto& row : rows) {
        if (!ok) break;
        const Type type = row.type == "bool"  ? Type::Bool
                          : row.type == "int" ? Type::Int
                                              : Type::String;
        ok = step(row.key, type, row.number, type == Type::String ? &row.text : nullptr) ==
             Step::Done;
        reached("row");
    }
    if (ok) ok = control(Control::Commit) == Step::Done;
    if (!ok) {
        const std::string carryWhy = error_;
        control(Control::Rollback);
        return giveUp("the " + std::to_string(rows.size()) +
                          " keys still readable cannot be carried into a fresh store",
                      carryWhy);
    }
    ++commits_;
    detach();
    reached("filled");
    std::string asideWhy;
    const std::filesystem::path aside = kv::keepAside(damaged, asideWhy);
    if (aside.empty()) return giveUp("it cannot be kept under another name", asideWhy);
    kv::moveJournalsAside(damaged, aside);
    reached("aside");
    std::filesystem::rename(temp, damaged, ec);
    if (ec) return giveUp("the repaired store cannot take its place", ec.message());
    syncFolderOf(damaged);
    reached("replaced");
    file_ = damaged;
    std::string openWhy;
    if (attach(damaged, openWhy, settings_.openWaitMs) != OpenResult::Ok) {
        detach();
        log("key-value store %s is not a readable database (%s); kept it as %s, but the "
            "repaired store cannot be opened (%s); no key can be read or kept this run",
            name(), why.c_str(), aside.c_str(), openWhy.c_str());
        return false;
    }
    log("key-value store %s is not a readable database (%s); kept it as %s and started a "
        "fresh store with the %zu keys still readable",
        name(), why.c_str(), aside.c_str(), rows.size());
    return true;
}

void KeyValueStore::close() {
    finishWaiting();
    detach();
    useMemory();
}

KeyValueStore::OpenResult KeyValueStore::attach(const std::string& path, std::string& why,
                                                int waitMs, bool made) {
    const bool memory = path == ":memory:";
    // Nothing is written through a symbolic link: a link in place of the store is refused
    // (NOFOLLOW), and one in place of its journal, which SQLite would open and write through,
    // is removed (the journal's name is ours).
    if (!memory) {
        const std::string journal = path + "-journal";
        std::error_code ec;
        if (std::filesystem::is_symlink(journal, ec)) std::filesystem::remove(journal, ec);
    }
    int rc = sqlite3_open_v2(
        path.c_str(), &db_,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    auto fail = [&](int code) {
        why = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        if (db_ != nullptr && (code & 0xff) == SQLITE_CANTOPEN && sqlite3_system_errno(db_) != 0) {
            why += std::string(": ") + std::strerror(sqlite3_system_errno(db_));
        }
        int primary = code & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return OpenResult::Locked;
        return isDamage(code) ? OpenResult::NotAStore : OpenResult::Unusable;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db_, 1);
    rc = prepareControl();
    if (rc != SQLITE_OK) return fail(rc);
    if (!memory) {
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &dbFile_);
        if (dbFile_ != nullptr && dbFile_->pMethods == nullptr) dbFile_ = nullptr;
    }
    // SQLite's busy handler retries a lock held by another process until this much time has
    // passed; a store still locked then is given up for the run (see open()).
    sqlite3_busy_timeout(db_, waitMs);

    // A file this store has just made whole holds our table and nothing else: no checks.
    if (!made) {
        // SQLite reads the file lazily: a check is the first read, and it finds a garbage header
        // as well as damaged pages behind a good one. A new (empty) file passes.
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &check, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        rc = sqlite3_step(check);
        if (rc != SQLITE_ROW) {
            sqlite3_finalize(check);
            return fail(rc);
        }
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
        // After the check, which has rolled back what a killed write left in a hot journal.
        if (!memory) {
            why = cutShort(db_, path);
            if (!why.empty()) return OpenResult::NotAStore;
        }
    }

    rc = sqlite3_exec(db_, kPragmas, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    // A store file without its table (an empty file another program made) gets it with its first
    // write, in that write's transaction: creating it here would cost a launch a commit of its
    // own, one more wait for the disk, for a store that may never be written.
    schemaPending_ = false;
    if (!memory && !made && pragmaNumber(db_, kHasTable) != 1) {
        schemaPending_ = true;
        sqlite3_busy_timeout(db_, settings_.busyTimeoutMs);
        return OpenResult::Ok;
    }
    if (!made) {
        rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }
    rc = prepare();
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return (rc & 0xff) == SQLITE_ERROR || isDamage(rc) ? OpenResult::NotAStore
                                                           : OpenResult::Unusable;
    }
    sqlite3_busy_timeout(db_, settings_.busyTimeoutMs);
    return OpenResult::Ok;
}

int KeyValueStore::prepare() {
    // A database with a table of that name but other columns is someone else's file: set it aside
    // like a damaged one rather than writing into it.
    int rc = sqlite3_prepare_v2(db_, kSelect, -1, &select_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(select_);
        sqlite3_finalize(upsert_);
        select_ = nullptr;
        upsert_ = nullptr;
    }
    return rc;
}

int KeyValueStore::prepareControl() {
    // Prepared once: a write's transaction is three statements, parsed once a run.
    for (std::size_t i = 0; i < std::size(controls_); ++i) {
        const int rc = sqlite3_prepare_v2(db_, kControls[i], -1, &controls_[i], nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

void KeyValueStore::finalizeAll() {
    for (sqlite3_stmt*& stmt : controls_) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    select_ = nullptr;
    upsert_ = nullptr;
}

KeyValueStore::Step KeyValueStore::createTable() {
    // Another process may have made it meanwhile: then this is only the prepare.
    int rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = prepare();
    if (rc == SQLITE_OK) {
        schemaPending_ = false;
        tableInTransaction_ = true;
        return Step::Done;
    }
    error_ = sqlite3_errmsg(db_);
    return (rc & 0xff) == SQLITE_BUSY ? Step::Busy : Step::Failed;
}

void KeyValueStore::detach() {
    // close_v2 cannot fail for a busy connection: statements are finalised first.
    finalizeAll();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    dbFile_ = nullptr;
    if (ownFd_ >= 0) ::close(ownFd_);
    ownFd_ = -1;
    schemaPending_ = false;
    tableInTransaction_ = false;
    dropCache();
}

void KeyValueStore::useMemory() {
    // Made at its first read or write: a game opens its file first, and never uses it.
    file_.clear();
    fresh_ = false;
    deferred_ = true;
}

KeyValueStore::Step KeyValueStore::ensureAttached(int waitMs, std::string& why) {
    if (!deferred_) return Step::Done;
    const bool memory = file_.empty();
    // A file this store has made, that nobody has committed to since, needs no checks.
    const bool untouched = !memory && ownFd_ >= 0 && cacheComplete_ && cacheCurrent();
    // Closed before SQLite opens the file: closing any descriptor of a file drops the locks the
    // process holds on it, SQLite's among them.
    if (ownFd_ >= 0) ::close(ownFd_);
    ownFd_ = -1;
    const OpenResult result = attach(memory ? ":memory:" : file_, why, waitMs, untouched);
    if (result == OpenResult::Ok) {
        deferred_ = false;
        return Step::Done;
    }
    detach();
    if (result == OpenResult::Locked) return Step::Busy;  // tried again with the held writes
    deferred_ = false;
    if (memory) {
        // Only when memory itself runs out; reads then return defaults and writes log.
        log("key-value store (in memory) cannot be made (%s)", why.c_str());
    } else {
        log("key-value store %s cannot be opened (%s); no key can be read or kept from now on "
            "this run",
            name(), why.c_str());
    }
    return Step::Failed;
}

const char* KeyValueStore::name() const {
    return file_.empty() ? "(in memory)" : file_.c_str();
}

// The read cache is sound because of how SQLite commits to a rollback-journal file: every commit
// that changes the file increments the change counter in its header (bytes 24 to 27), and writes
// that page before the commit is complete, while readers are locked out; a commit that did not
// get that far is rolled back before anyone reads. So while the header reads as it did when the
// cache was filled (and that header was read under the lock the values were read under), no
// commit has completed since, and the cache holds what the file holds. SQLite's own page cache
// rests on the same check (the same bytes), made at the start of every read transaction.
bool KeyValueStore::fileState(Header& h) const {
    if (file_.empty()) {
        h = {};  // memory: no other process writes it
        return true;
    }
    if (dbFile_ != nullptr) {
        if (dbFile_->pMethods->xRead(dbFile_, h.bytes.data(), static_cast<int>(h.bytes.size()),
                                     16) != SQLITE_OK) {
            return false;
        }
    } else if (ownFd_ < 0 || ::pread(ownFd_, h.bytes.data(), h.bytes.size(), 16) !=
                                 static_cast<ssize_t>(h.bytes.size())) {
        return false;
    }
    // Bytes 18 and 19 are 1 in the rollback-journal format; a WAL database commits into its -wal
    // file, leaving the header as it is.
    return h.bytes[2] == 1 && h.bytes[3] == 1;
}

bool KeyValueStore::cacheCurrent() const {
    if (!cachedAt_) return false;
    Header now;
    return fileState(now) && now == *cachedAt_;
}

void KeyValueStore::dropCache() {
    cache_.clear();
    cachedAt_.reset();
    cacheComplete_ = false;
}

const KeyValueStore::Cached* KeyValueStore::lookup(const std::string& key) {
    if (cacheCurrent()) {
        if (auto it = cache_.find(key); it != cache_.end()) return &it->second;
        if (cacheComplete_) {
            uncached_ = {};  // not in the file
            return &uncached_;
        }
    }
    if (deferred_) {
        std::string why;
        const Step s = ensureAttached(settings_.busyTimeoutMs, why);
        if (s == Step::Busy) {
            log("key-value store %s: cannot read key \"%s\": %s", name(), key.c_str(), why.c_str());
        }
        if (s != Step::Done) return nullptr;
    }
    if (select_ == nullptr) return nullptr;  // no store, or a new one not written yet
    return readThrough(key);
}

const KeyValueStore::Cached* KeyValueStore::readThrough(const std::string& key) {
    // A transaction of its own: the header read inside it is that of the state the value is from.
    if (control(Control::BeginRead) != Step::Done) return nullptr;
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(select_);
    Cached value;
    if (rc == SQLITE_ROW) {
        const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
        for (int t = 0; t < 3 && stored != nullptr; ++t) {
            if (std::strcmp(stored, typeName(t)) != 0) continue;
            value.type = static_cast<Type>(t);
            const int want = value.type == Type::String ? SQLITE_TEXT : SQLITE_INTEGER;
            value.valid = sqlite3_column_type(select_, 1) == want;
        }
        if (value.is(Type::String)) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
            value.text.assign(text != nullptr ? text : "",
                              static_cast<std::size_t>(sqlite3_column_bytes(select_, 1)));
        } else if (value.valid) {
            value.number = sqlite3_column_int64(select_, 1);
        }
    } else if (rc != SQLITE_DONE) {
        log("key-value store %s: cannot read key \"%s\": %s", name(), key.c_str(),
            sqlite3_errmsg(db_));
    }
    Header in;
    const bool known = fileState(in);
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    control(Control::Commit);  // ends a read: nothing to write
    if (!sqlite3_get_autocommit(db_)) control(Control::Rollback);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return nullptr;
    if (!known) {
        uncached_ = std::move(value);
        return &uncached_;
    }
    if (!cachedAt_ || *cachedAt_ != in) {
        dropCache();
        cachedAt_ = in;
    }
    Cached& slot = cache_[key];
    slot = std::move(value);
    return &slot;
}

bool KeyValueStore::cacheHolds(const Write& w) const {
    const auto it = cache_.find(w.key);
    if (it == cache_.end() || !it->second.is(w.type)) return false;
    return w.type == Type::String ? it->second.text == w.text : it->second.number == w.number;
}

void KeyValueStore::cacheWrites(const std::vector<const Write*>& writes) {
    for (const Write* w : writes) {
        Cached& c = cache_[w->key];
        c.valid = true;
        c.type = w->type;
        c.number = w->number;
        c.text = w->type == Type::String ? w->text : std::string();
    }
}

void KeyValueStore::remember(const std::vector<const Write*>& writes, const Header* before,
                             bool changed) {
    // Our commit increments the counter once (when it changed the file); any other number means
    // another process committed too, before or after it, and what it wrote is not known here.
    Header after;
    const bool onlyOurs =
        before != nullptr && fileState(after) &&
        (file_.empty() || after.counter() == before->counter() + (changed ? 1u : 0u));
    if (!onlyOurs) {
        dropCache();
        return;
    }
    if (!cachedAt_ || *cachedAt_ != *before) dropCache();
    cacheWrites(writes);
    cachedAt_ = after;
}

bool KeyValueStore::getBool(const std::string& key, bool def) {
    if (const Write* w = held(key)) return w->type == Type::Bool ? w->number != 0 : def;
    const Cached* c = lookup(key);
    return c != nullptr && c->is(Type::Bool) ? c->number != 0 : def;
}

int32_t KeyValueStore::getInt(const std::string& key, int32_t def) {
    if (const Write* w = held(key)) return w->type == Type::Int ? w->number : def;
    const Cached* c = lookup(key);
    // Only an outside edit of the file can put a wider number here.
    if (c == nullptr || !c->is(Type::Int) || c->number < INT32_MIN || c->number > INT32_MAX) {
        return def;
    }
    return static_cast<int32_t>(c->number);
}

std::string KeyValueStore::getString(const std::string& key, const std::string& def) {
    if (const Write* w = held(key)) return w->type == Type::String ? w->text : def;
    const Cached* c = lookup(key);
    return c != nullptr && c->is(Type::String) ? c->text : def;
}

KeyValueStore::Step KeyValueStore::step(const std::string& key, Type type, int32_t number,
                                        const std::string* text) {
    // The first write to a store file without its table: the table and the row in one
    // transaction (the caller's).
    if (schemaPending_) {
        if (const Step s = createTable(); s != Step::Done) return s;
    }
    const int rc = runUpsert(upsert_, key, static_cast<int>(type), number, text);
    if (rc == SQLITE_DONE) return Step::Done;
    error_ = sqlite3_errmsg(db_);
    return (rc & 0xff) == SQLITE_BUSY ? Step::Busy : Step::Failed;
}

KeyValueStore::Step KeyValueStore::control(Control c) {
    sqlite3_stmt* stmt = controls_[static_cast<int>(c)];
    const int rc = stmt != nullptr ? sqlite3_step(stmt) : SQLITE_MISUSE;
    if (rc != SQLITE_DONE) error_ = sqlite3_errmsg(db_);
    if (stmt != nullptr) sqlite3_reset(stmt);
    if (sqlite3_get_autocommit(db_) && tableInTransaction_) {
        // The transaction that made the table has ended: kept if it committed, gone if not.
        tableInTransaction_ = false;
        if (pragmaNumber(db_, kHasTable) != 1) {
            sqlite3_finalize(select_);
            sqlite3_finalize(upsert_);
            select_ = nullptr;
            upsert_ = nullptr;
            schemaPending_ = true;
            dropCache();
        }
    }
    if (rc == SQLITE_DONE) return Step::Done;
    return (rc & 0xff) == SQLITE_BUSY ? Step::Busy : Step::Failed;
}

void KeyValueStore::logNotStored(const std::string& key, const std::string& why) const {
    log("key-value store %s: key \"%s\" not stored: %s", name(), key.c_str(), why.c_str());
}

const KeyValueStore::Write* KeyValueStore::held(const std::string& key) const {
    // The batch's writes come after the held ones: its latest of the key counts first.
    for (auto it = batch_.rbegin(); it != batch_.rend(); ++it) {
        if (it->key == key) return &*it;
    }
    for (const Write& w : waiting_) {
        if (w.key == key) return &w;
    }
    return nullptr;
}

void KeyValueStore::hold(Write w) {
    if (waiting_.empty()) {
        log("key-value store %s is locked by another process: key \"%s\" and the writes after "
            "it wait, tried again at every frame",
            name(), w.key.c_str());
    }
    // The latest value of a key is the one that counts; it keeps the place of the first.
    for (Write& earlier : waiting_) {
        if (earlier.key == w.key) {
            earlier = std::move(w);
            return;
        }
    }
    waiting_.push_back(std::move(w));
}

// A frame must not wait for another process: a write tries the lock once and is held when it is
// taken. Reads keep their short wait (another process holds reads off only while it commits).
void KeyValueStore::write(Write w) {
    if (w.type == Type::String && w.text.size() > kMaxValueBytes) {
        logNotStored(w.key, "its value is " + std::to_string(w.text.size()) +
                                " bytes, more than the " + std::to_string(kMaxValueBytes) +
                                " a value may have");
        return;
    }
    if (!writable()) {
        logNotStored(w.key, "the store could not be opened");
        return;
    }
    if (batchDepth_ > 0) {
        // Kept in memory (reads see it) until the batch commits; its line takes its place in the
        // held trace now and is taken back if the commit does not happen.
        w.ticket = engine::trace().emitWithdrawable(w.event, {{"key", w.key}, {"value", w.value}});
        batch_.push_back(std::move(w));
        return;
    }
    // Nothing overtakes a held write: the earlier value would land over the later one.
    if (!waiting_.empty()) {
        retryWaiting();
        if (!waiting_.empty()) {
            hold(std::move(w));
            return;
        }
    }
    // A key set to the value the file already holds (a launch's resets, mostly) is stored: it
    // is traced at once, without a transaction when the read cache knows it, else in one that
    // writes nothing and so waits for no disk.
    if (cacheHolds(w) && cacheCurrent()) {
        traceWrite(w);
        return;
    }
    std::string why;
    const Step result = commitTogether({&w}, 0, why);
    if (result == Step::Done) {
        traceWrite(w);
    } else if (result == Step::Busy) {
        hold(std::move(w));
    } else {
        logNotStored(w.key, why);
    }
}

void KeyValueStore::traceWrite(const Write& w) {
    engine::trace().emit(w.event, {{"key", w.key}, {"value", w.value}});
}

void KeyValueStore::inOneCommit(const std::function<void()>& writes) {
    // The trace is held meanwhile: every line keeps its place, the batch's writes among them, and
    // none is written before the commit has returned.
    if (batchDepth_++ == 0) engine::trace().hold();
    writes();
    if (--batchDepth_ > 0) return;
    std::vector<Write> batch;
    batch.swap(batch_);
    commitBatch(std::move(batch));
    engine::trace().release();
}

void KeyValueStore::commitBatch(std::vector<Write> batch) {
    if (batch.empty()) return;
    const auto withdraw = [&] {
        for (const Write& w : batch) engine::trace().withdraw(w.ticket);
    };
    // Behind writes already held by another process's lock: these wait with them (traced when
    // they are stored), as they would one by one.
    if (!waiting_.empty()) {
        withdraw();
        for (Write& w : batch) hold(std::move(w));
        return;
    }
    // Only the last value of each key reaches the file, and only when the file does not hold it
    // already: a batch that changes nothing commits nothing.
    std::optional<bool> current;  // the file's header is read once, and only if it is needed
    std::vector<const Write*> changes;
    for (auto it = batch.begin(); it != batch.end(); ++it) {
        const bool overwritten = std::any_of(
            it + 1, batch.end(), [&](const Write& later) { return later.key == it->key; });
        if (overwritten) continue;
        if (cacheHolds(*it)) {
            if (!current) current = cacheCurrent();
            if (*current) continue;
        }
        changes.push_back(&*it);
    }
    std::string why;
    const Step result = commitTogether(changes, 0, why);
    if (result == Step::Done) return;  // the lines stay in their places
    withdraw();
    if (result == Step::Busy) {
        for (Write& w : batch) hold(std::move(w));
        return;
    }
    for (const Write& w : batch) logNotStored(w.key, why);
}

bool KeyValueStore::newImage(const std::vector<const Write*>& writes, std::string& image,
                             std::string& why) {
    sqlite3* mem = nullptr;
    sqlite3_stmt* upsert = nullptr;
    bool ok = sqlite3_open_v2(":memory:", &mem,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK &&
              sqlite3_exec(mem, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(mem, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(mem, kUpsert, -1, &upsert, nullptr) == SQLITE_OK;
    for (const Write* w : writes) {
        if (!ok) break;
        ok = runUpsert(upsert, w->key, static_cast<int>(w->type), w->number,
                       w->type == Type::String ? &w->text : nullptr) == SQLITE_DONE;
    }
    ok = ok && sqlite3_exec(mem, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_int64 size = 0;
        unsigned char* bytes = sqlite3_serialize(mem, "main", &size, 0);
        ok = bytes != nullptr && size > 100;
        if (ok) image.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
        sqlite3_free(bytes);
    }
    if (!ok) why = mem != nullptr ? sqlite3_errmsg(mem) : "out of memory";
    sqlite3_finalize(upsert);
    sqlite3_close(mem);
    return ok;
}

KeyValueStore::Made KeyValueStore::makeFile(const std::vector<const Write*>& writes,
                                            std::string& why) {
    // A new store is made whole in an unnamed file and named only when complete (new_file.h): a
    // kill at any moment leaves no store or the whole new one, in two waits for the disk where
    // SQLite's own making of the file and its journal take four.
    const auto taken = [&] {
        fresh_ = false;
        deferred_ = true;
        return Made::Taken;
    };
    struct stat st {};
    if (::lstat(file_.c_str(), &st) == 0) return taken();  // another process made it meanwhile
    std::string image;
    if (!newImage(writes, image, why)) return Made::Failed;
    // Journals beside a store that does not exist belong to no database: SQLite would take one
    // for the new file's and roll its pages into it.
    for (const char* suffix : {"-journal", "-wal"}) ::unlink((file_ + suffix).c_str());
    int fd = -1;
    const Created created = createWhole(file_, image, why, settings_.newStoreStep, &fd);
    if (created == Created::Failed) return Made::Failed;
    // Someone else's file at the path is never replaced: it is opened and written like any store;
    // without unnamed files SQLite makes the file as it opens it.
    if (created != Created::Done) return taken();
    ++commits_;
    persistWrites();
    // SQLite opens it when a read or a write needs it: until another process commits to it, the
    // cache knows every key it holds (a launch that only resets keys never opens it).
    fresh_ = false;
    deferred_ = true;
    ownFd_ = fd;
    Header made;
    std::memcpy(made.bytes.data(), image.data() + 16, made.bytes.size());
    Header now;
    if (fileState(now) && now == made) {
        cacheWrites(writes);
        cachedAt_ = now;
        cacheComplete_ = true;
    }
    return Made::Made;
}

KeyValueStore::Step KeyValueStore::commitTogether(const std::vector<const Write*>& writes,
                                                  int waitMs, std::string& why) {
    if (writes.empty()) return Step::Done;
    if (fresh_) {
        const Made made = makeFile(writes, why);
        if (made == Made::Made) return Step::Done;
        if (made == Made::Failed) return Step::Failed;
    }
    if (const Step s = ensureAttached(waitMs, why); s != Step::Done) return s;
    sqlite3_busy_timeout(db_, waitMs);
    Step result = control(Control::Begin);
    // Read under the transaction's lock: the state the writes go into.
    Header before;
    const bool known = result == Step::Done && fileState(before);
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(db_);
    for (const Write* w : writes) {
        if (result != Step::Done) break;
        result = step(*w);
    }
    bool changed = false;
    if (result == Step::Done) {
        changed = sqlite3_total_changes64(db_) != changesBefore || tableInTransaction_;
        result = control(Control::Commit);
    }
    if (result == Step::Failed) why = error_;
    if (!sqlite3_get_autocommit(db_)) control(Control::Rollback);
    sqlite3_busy_timeout(db_, settings_.busyTimeoutMs);
    if (result != Step::Done) return result;
    if (changed) {
        ++commits_;
        persistWrites();
    }
    remember(writes, known ? &before : nullptr, changed);
    return Step::Done;
}

bool KeyValueStore::commitWaiting(int waitMs) {
    if (waiting_.empty()) return true;
    if (!writable() || batchDepth_ > 0) return false;
    std::vector<const Write*> writes;
    for (const Write& w : waiting_) writes.push_back(&w);
    std::string why;
    const Step result = commitTogether(writes, waitMs, why);
    if (result == Step::Busy) return false;
    std::vector<Write> done;
    done.swap(waiting_);
    for (const Write& w : done) {
        if (result == Step::Done) {
            traceWrite(w);
        } else {
            logNotStored(w.key, why);
        }
    }
    return true;
}

void KeyValueStore::retryWaiting() {
    commitWaiting(0);
}

void KeyValueStore::finishWaiting() {
    if (waiting_.empty() || commitWaiting(settings_.openWaitMs)) return;
    for (const Write& w : waiting_) {
        logNotStored(w.key, "the store stayed locked by another process");
    }
    waiting_.clear();
}

// Traced only once the write has returned committed: a trace line then always means a value the
// store holds, even when the process is killed right after (the trace flushes each line).
void KeyValueStore::setBool(const std::string& key, bool v) {
    write({key, Type::Bool, v ? 1 : 0, {}, "store", v});
}

void KeyValueStore::setInt(const std::string& key, int32_t v) {
    write({key, Type::Int, v, {}, "store", v});
}

void KeyValueStore::setString(const std::string& key, const std::string& v) {
    write({key, Type::String, 0, v, "store", v});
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
    if (value.is_boolean()) {
        write({key, Type::Bool, value.get<bool>() ? 1 : 0, {}, "set", value});
    } else if (value.is_number_integer()) {
        write({key, Type::Int, value.get<int32_t>(), {}, "set", value});
    } else {
        write({key, Type::String, 0, text, "set", std::move(value)});
    }
}

}  // namespace engine
