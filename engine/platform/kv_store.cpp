#include "engine/platform/kv_store.h"

#include <fcntl.h>
#include <sqlite3.h>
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
    std::string why;
    const OpenResult result = attach(file, why);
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
    if (attach(temp, freshWhy) != OpenResult::Ok) {
        return giveUp("a fresh store cannot be made", freshWhy);
    }
    // One transaction: the table and the carried keys arrive together or not at all.
    bool ok = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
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
    if (ok) ok = control("COMMIT") == Step::Done;
    if (!ok) {
        const std::string carryWhy = sqlite3_errmsg(db_);
        control("ROLLBACK");
        return giveUp("the " + std::to_string(rows.size()) +
                          " keys still readable cannot be carried into a fresh store",
                      carryWhy);
    }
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
    if (attach(damaged, openWhy) != OpenResult::Ok) {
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

KeyValueStore::OpenResult KeyValueStore::attach(const std::string& path, std::string& why) {
    // Nothing is written through a symbolic link: a link in place of the store is refused
    // (NOFOLLOW), and one in place of its journal, which SQLite would open and write through,
    // is removed (the journal's name is ours).
    if (path != ":memory:") {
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
    if (path != ":memory:") {
        sqlite3_commit_hook(
            db_,
            [](void* self) {
                ++static_cast<KeyValueStore*>(self)->commits_;
                return 0;
            },
            this);
    }
    // SQLite's busy handler retries a lock held by another process until this much time has
    // passed; a store still locked then is given up for the run (see open()).
    sqlite3_busy_timeout(db_, settings_.openWaitMs);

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

    // After the check, which has rolled back what a killed write left in a hot journal.
    if (path != ":memory:") {
        why = cutShort(db_, path);
        if (!why.empty()) return OpenResult::NotAStore;
    }

    rc = sqlite3_exec(db_, kPragmas, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    // A store without its table (a new file) gets it with its first write, in that write's
    // transaction: creating it here would cost a launch a commit of its own, one more wait for
    // the disk, for a store that may never be written.
    schemaPending_ = false;
    if (path != ":memory:" && pragmaNumber(db_, kHasTable) != 1) {
        schemaPending_ = true;
        sqlite3_busy_timeout(db_, settings_.busyTimeoutMs);
        return OpenResult::Ok;
    }
    rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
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

KeyValueStore::Step KeyValueStore::createTable() {
    // Another process may have made it meanwhile: then this is only the prepare.
    int rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = prepare();
    if (rc == SQLITE_OK) {
        schemaPending_ = false;
        tableInTransaction_ = true;
        return Step::Done;
    }
    return (rc & 0xff) == SQLITE_BUSY ? Step::Busy : Step::Failed;
}

void KeyValueStore::detach() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    select_ = nullptr;
    upsert_ = nullptr;
    // close_v2 cannot fail for a busy connection: statements are finalised above.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    schemaPending_ = false;
    tableInTransaction_ = false;
}

void KeyValueStore::useMemory() {
    file_.clear();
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
    if (select_ == nullptr) return false;  // no store, or a new one not written yet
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
    if (const Write* w = held(key)) return w->type == Type::Bool ? w->number != 0 : def;
    if (!find(key, Type::Bool)) return def;
    bool v = sqlite3_column_int64(select_, 1) != 0;
    finishRead();
    return v;
}

int32_t KeyValueStore::getInt(const std::string& key, int32_t def) const {
    if (const Write* w = held(key)) return w->type == Type::Int ? w->number : def;
    if (!find(key, Type::Int)) return def;
    sqlite3_int64 v = sqlite3_column_int64(select_, 1);
    finishRead();
    // Only an outside edit of the file can put a wider number here.
    if (v < INT32_MIN || v > INT32_MAX) return def;
    return static_cast<int32_t>(v);
}

std::string KeyValueStore::getString(const std::string& key, const std::string& def) const {
    if (const Write* w = held(key)) return w->type == Type::String ? w->text : def;
    if (!find(key, Type::String)) return def;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
    std::string v(text != nullptr ? text : "",
                  static_cast<size_t>(sqlite3_column_bytes(select_, 1)));
    finishRead();
    return v;
}

KeyValueStore::Step KeyValueStore::step(const std::string& key, Type type, int32_t number,
                                        const std::string* text) {
    if (schemaPending_) {
        // The first write to a new store: the table and the row in one transaction.
        if (sqlite3_get_autocommit(db_)) {
            Step s = control("BEGIN IMMEDIATE");
            if (s == Step::Done) s = createTable();
            if (s == Step::Done) s = step(key, type, number, text);
            if (s == Step::Done) s = control("COMMIT");
            if (s != Step::Done && !sqlite3_get_autocommit(db_)) control("ROLLBACK");
            return s;
        }
        if (const Step s = createTable(); s != Step::Done) return s;
    }
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(upsert_, 2, typeName(static_cast<int>(type)), -1, SQLITE_STATIC);
    if (text != nullptr) {
        sqlite3_bind_text(upsert_, 3, text->data(), static_cast<int>(text->size()),
                          SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_int(upsert_, 3, number);
    }
    const int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_DONE) return Step::Done;
    return (rc & 0xff) == SQLITE_BUSY ? Step::Busy : Step::Failed;
}

KeyValueStore::Step KeyValueStore::control(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (sqlite3_get_autocommit(db_) && tableInTransaction_) {
        // The transaction that made the table has ended: kept if it committed, gone if not.
        tableInTransaction_ = false;
        if (pragmaNumber(db_, kHasTable) != 1) {
            sqlite3_finalize(select_);
            sqlite3_finalize(upsert_);
            select_ = nullptr;
            upsert_ = nullptr;
            schemaPending_ = true;
        }
    }
    if (rc == SQLITE_OK) return Step::Done;
    return (rc & 0xff) == SQLITE_BUSY ? Step::Busy : Step::Failed;
}

bool KeyValueStore::holds(const Write& w) {
    if (select_ == nullptr) return false;
    // Without waiting: a file locked by another process is left to the write, which holds.
    sqlite3_busy_timeout(db_, 0);
    sqlite3_bind_text(select_, 1, w.key.data(), static_cast<int>(w.key.size()), SQLITE_TRANSIENT);
    bool same = false;
    if (sqlite3_step(select_) == SQLITE_ROW) {
        const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
        if (stored != nullptr && std::strcmp(stored, typeName(static_cast<int>(w.type))) == 0) {
            if (w.type == Type::String) {
                same =
                    sqlite3_column_type(select_, 1) == SQLITE_TEXT &&
                    static_cast<std::size_t>(sqlite3_column_bytes(select_, 1)) == w.text.size() &&
                    (w.text.empty() || std::memcmp(sqlite3_column_blob(select_, 1), w.text.data(),
                                                   w.text.size()) == 0);
            } else {
                same = sqlite3_column_type(select_, 1) == SQLITE_INTEGER &&
                       sqlite3_column_int64(select_, 1) == w.number;
            }
        }
    }
    finishRead();
    sqlite3_busy_timeout(db_, settings_.busyTimeoutMs);
    return same;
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
    // is traced at once, without a commit and its waits for the disk.
    if (holds(w)) {
        traceWrite(w);
        return;
    }
    sqlite3_busy_timeout(db_, 0);
    const Step result = step(w);
    sqlite3_busy_timeout(db_, settings_.busyTimeoutMs);
    if (result == Step::Done) {
        traceWrite(w);
        persistWrites();  // the browser's copy of the writable folder, so a closed tab keeps it
    } else if (result == Step::Busy) {
        hold(std::move(w));
    } else {
        logNotStored(w.key, sqlite3_errmsg(db_));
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
    std::vector<const Write*> changes;
    for (auto it = batch.begin(); it != batch.end(); ++it) {
        const bool overwritten = std::any_of(
            it + 1, batch.end(), [&](const Write& later) { return later.key == it->key; });
        if (!overwritten && !holds(*it)) changes.push_back(&*it);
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

KeyValueStore::Step KeyValueStore::commitTogether(const std::vector<const Write*>& writes,
                                                  int waitMs, std::string& why) {
    if (writes.empty()) return Step::Done;
    sqlite3_busy_timeout(db_, waitMs);
    Step result = control("BEGIN IMMEDIATE");
    for (const Write* w : writes) {
        if (result != Step::Done) break;
        result = step(*w);
    }
    if (result == Step::Done) result = control("COMMIT");
    if (result == Step::Failed) why = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) control("ROLLBACK");
    sqlite3_busy_timeout(db_, settings_.busyTimeoutMs);
    if (result == Step::Done) persistWrites();
    return result;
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
