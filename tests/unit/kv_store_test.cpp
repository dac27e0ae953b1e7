#include "engine/platform/kv_store.h"
#include "engine/system/engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/kv_salvage.h"
#include "tests/support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using engine::KeyValueStore;
using nlohmann::json;

// Writes `value` with the setter of its JSON type.
void put(KeyValueStore& store, const std::string& key, const json& value) {
    if (value.is_boolean()) store.setBool(key, value.get<bool>());
    if (value.is_number_integer()) store.setInt(key, value.get<int32_t>());
    if (value.is_string()) store.setString(key, value.get<std::string>());
}

// Reads `key` with each getter; the defaults are values no case stores.
struct Read {
    bool asBool[2];  // with default false, then true: a stored bool reads the same in both
    int32_t asInt;
    std::string asString;
};
constexpr int32_t kNoInt = -777;
const char* const kNoString = "<none>";

Read readAll(KeyValueStore& store, const std::string& key) {
    return {{store.getBool(key, false), store.getBool(key, true)},
            store.getInt(key, kNoInt),
            store.getString(key, kNoString)};
}

// `value` is what the reads return: only the getter of its own type sees it.
void expectStored(KeyValueStore& store, const std::string& key, const json& value) {
    SCOPED_TRACE("key \"" + key + "\" = " + value.dump());
    Read r = readAll(store, key);
    if (value.is_boolean()) {
        EXPECT_EQ(r.asBool[0], value.get<bool>());
        EXPECT_EQ(r.asBool[1], value.get<bool>());
    } else {
        EXPECT_FALSE(r.asBool[0]);
        EXPECT_TRUE(r.asBool[1]);
    }
    EXPECT_EQ(r.asInt, value.is_number_integer() ? value.get<int32_t>() : kNoInt);
    EXPECT_EQ(r.asString, value.is_string() ? value.get<std::string>() : kNoString);
}

void expectMissing(KeyValueStore& store, const std::string& key) {
    SCOPED_TRACE("missing key \"" + key + "\"");
    Read r = readAll(store, key);
    EXPECT_FALSE(r.asBool[0]);
    EXPECT_TRUE(r.asBool[1]);
    EXPECT_EQ(r.asInt, kNoInt);
    EXPECT_EQ(r.asString, kNoString);
}

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    for (const auto& e : engine::trace().events("log")) lines.push_back(e["msg"]);
    return lines;
}

// A temporary folder per test, an in-memory trace and a quiet log.
class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "kv_store_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        file_ = (dir_ / "store.db").string();
        engine::setLogQuiet(true);
        engine::trace().openMemory();
    }
    void TearDown() override {
        store_.close();
        engine::trace().close();
        engine::setLogQuiet(false);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Names in the folder other than the store itself.
    std::vector<std::string> others() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename() != "store.db") names.push_back(entry.path().filename());
        }
        return names;
    }

    fs::path dir_;
    std::string file_;
    KeyValueStore store_;
};

// Values at the edges of each type, and keys that would break SQL built from text.
const std::vector<std::pair<std::string, json>> kValues = {
    {"soundOn", true},
    {"soundOff", false},
    {"zero", 0},
    {"min", INT32_MIN},
    {"max", INT32_MAX},
    {"name", "Mia"},
    {"Name", "a key differing only in case"},
    {"empty", ""},
    {"utf8", "crème brûlée ☕"},
    {"nul", std::string("a\0b", 3)},
    {"it's\"; DROP TABLE kv; --", 42},
    {"", "empty key"},
};

TEST_F(KeyValueStoreTest, KeepsEachTypeAcrossCloseAndOpen) {
    ASSERT_TRUE(store_.open(file_));
    for (const auto& [key, value] : kValues) put(store_, key, value);
    for (const auto& [key, value] : kValues) expectStored(store_, key, value);
    expectMissing(store_, "never written");
    expectMissing(store_, "SOUNDON");

    // Game writes are traced as "store", each value with its JSON type.
    auto evs = engine::trace().events("store");
    ASSERT_EQ(evs.size(), kValues.size());
    for (size_t i = 0; i < kValues.size(); ++i) {
        EXPECT_EQ(evs[i]["key"], kValues[i].first);
        EXPECT_EQ(evs[i]["value"].type(), kValues[i].second.type()) << evs[i].dump();
        EXPECT_EQ(evs[i]["value"], kValues[i].second);
    }

    // After close the in-memory store knows none of it; the file still does.
    store_.close();
    EXPECT_EQ(store_.file(), "");
    expectMissing(store_, "name");
    ASSERT_TRUE(store_.open(file_));
    for (const auto& [key, value] : kValues) expectStored(store_, key, value);
    EXPECT_TRUE(logLines().empty());
}

TEST_F(KeyValueStoreTest, LastWriteDecidesTheType) {
    ASSERT_TRUE(store_.open(file_));
    store_.setInt("k", 5);
    store_.setString("k", "five");
    expectStored(store_, "k", "five");
    store_.setBool("k", true);
    expectStored(store_, "k", true);
    store_.setInt("k", 0);
    store_.close();
    ASSERT_TRUE(store_.open(file_));
    expectStored(store_, "k", 0);
}

TEST_F(KeyValueStoreTest, InMemoryBeforeOpenIsNotCarriedIntoTheFile) {
    store_.setInt("early", 1);
    expectStored(store_, "early", 1);
    ASSERT_TRUE(store_.open(file_));
    expectMissing(store_, "early");
}

TEST_F(KeyValueStoreTest, TypesOutsideWritesFromText) {
    const std::vector<std::pair<std::string, json>> cases = {
        {"true", true},
        {"false", false},
        {"True", "True"},
        {"FALSE", "FALSE"},
        {"0", 0},
        {"-0", 0},
        {"-12", -12},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", "2147483648"},
        {"-2147483649", "-2147483649"},
        {"99999999999999999999", "99999999999999999999"},
        {"12a", "12a"},
        {"+5", "+5"},
        {" 12", " 12"},
        {"12 ", "12 "},
        {"1.5", "1.5"},
        {"0x10", "0x10"},
        {"-", "-"},
        {"", ""},
    };
    ASSERT_TRUE(store_.open(file_));
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& [text, want] = cases[i];
        SCOPED_TRACE("text \"" + text + "\"");
        json parsed = KeyValueStore::parseText(text);
        EXPECT_EQ(parsed.type(), want.type()) << parsed.dump();
        EXPECT_EQ(parsed, want);
        std::string key = "key" + std::to_string(i);
        store_.setFromText(key, text);
        expectStored(store_, key, want);
    }
    // Outside writes are traced as "set", never as "store".
    EXPECT_TRUE(engine::trace().events("store").empty());
    auto evs = engine::trace().events("set");
    ASSERT_EQ(evs.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(evs[i]["key"], "key" + std::to_string(i));
        EXPECT_EQ(evs[i]["value"].type(), cases[i].second.type()) << evs[i].dump();
        EXPECT_EQ(evs[i]["value"], cases[i].second);
    }
}

// A child process writes keys and reports each write that has returned down a pipe; the parent
// kills it with SIGKILL as soon as it has heard of write number `killAfter` (the child may be in
// the middle of the next one). Every reported write must be in the file afterwards.
class KeyValueStoreKillTest : public KeyValueStoreTest,
                              public ::testing::WithParamInterface<int> {};

constexpr int kKillWrites = 120;

TEST_P(KeyValueStoreKillTest, EveryReturnedWriteSurvivesSigkill) {
    const int killAfter = GetParam();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        KeyValueStore store;
        if (!store.open(file_)) _exit(3);
        for (int i = 0; i < kKillWrites; ++i) {
            store.setInt("k" + std::to_string(i), i * 7 + 1);
            store.setString("s" + std::to_string(i),
                            std::string(200, static_cast<char>('a' + i % 26)));
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
        }
        for (;;) pause();
    }
    close(fds[1]);
    int last = -1;
    int got = 0;
    while (last < killAfter && read(fds[0], &got, sizeof got) == sizeof got) last = got;
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own, status " << status;
    // Reports written before the kill but not read yet count too.
    while (read(fds[0], &got, sizeof got) == sizeof got) last = got;
    close(fds[0]);
    ASSERT_GE(last, killAfter);

    ASSERT_TRUE(store_.open(file_));
    for (int i = 0; i <= last; ++i) {
        ASSERT_EQ(store_.getInt("k" + std::to_string(i), -1), i * 7 + 1) << "write " << i;
        ASSERT_EQ(store_.getString("s" + std::to_string(i)).size(), 200u) << "write " << i;
    }
    // A kill mid-write is rolled back on open, never taken for damage.
    EXPECT_TRUE(logLines().empty());
    for (const auto& name : others()) EXPECT_EQ(name.find(".corrupt"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(KillPoints, KeyValueStoreKillTest,
                         ::testing::Values(0, kKillWrites / 2, kKillWrites - 1));

// Bytes that are not a store of ours, and whether open must set them aside.
struct BadFile {
    const char* name;
    std::string (*make)(const std::string& file);
    bool damaged;
};

std::string garbage(size_t n, unsigned seed) {
    std::string bytes(n, '\0');
    for (auto& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

const BadFile kBadFiles[] = {
    {"garbage", [](const std::string&) { return "not a database\n" + garbage(4096, 1); }, true},
    {"sqlite header, garbage after",
     [](const std::string&) { return std::string("SQLite format 3\0", 16) + garbage(8192, 2); },
     true},
    {"store with a damaged page",
     [](const std::string& file) {
         {
             KeyValueStore s;
             s.open(file);
             for (int i = 0; i < 300; ++i) s.setString("key" + std::to_string(i), garbage(100, i));
         }
         std::string bytes = readBytes(file);
         // Page 1 holds the schema; wipe the pages after it, where the table's b-tree lives.
         std::string wipe = garbage(8192, 3);
         bytes.replace(4096, wipe.size(), wipe);
         return bytes;
     },
     true},
    {"another program's database",
     [](const std::string& file) {
         sqlite3* db = nullptr;
         sqlite3_open(file.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE kv (a, b); INSERT INTO kv VALUES (1, 2)", nullptr, nullptr,
                      nullptr);
         sqlite3_close(db);
         return readBytes(file);
     },
     true},
    {"empty file", [](const std::string&) { return std::string(); }, false},
};

TEST_F(KeyValueStoreTest, SetsADamagedFileAsideAndStartsFresh) {
    for (const auto& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        fs::remove(file_);
        std::string bytes = bad.make(file_);
        writeBytes(file_, bytes);
        engine::trace().clear();

        ASSERT_TRUE(store_.open(file_));
        expectMissing(store_, "key1");
        auto lines = logLines();
        auto names = others();
        if (bad.damaged) {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].rfind("store.db.corrupt-", 0), 0u) << names[0];
            EXPECT_EQ(readBytes(dir_ / names[0]), bytes);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(file_), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find((dir_ / names[0]).string()), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(names.empty());
            EXPECT_TRUE(lines.empty());
        }

        // The fresh store is a real file: what is written now is there after a reopen, and the
        // reopen finds nothing to set aside.
        store_.setInt("fresh", 9);
        store_.close();
        engine::trace().clear();
        ASSERT_TRUE(store_.open(file_));
        expectStored(store_, "fresh", 9);
        EXPECT_TRUE(logLines().empty());
        EXPECT_EQ(others(), names);

        store_.close();
        for (const auto& name : names) fs::remove(dir_ / name);
    }
}

// A store that cannot be had this run: reads give the caller's defaults and every write is
// logged with its key, never traced as stored nor kept in memory as if it were.
void expectNothingKept(KeyValueStore& store, const std::string& path) {
    engine::trace().clear();
    store.setString("name", "Mia");
    store.setFromText("set", "7");
    expectMissing(store, "name");
    expectMissing(store, "set");
    EXPECT_TRUE(engine::trace().events("store").empty());
    EXPECT_TRUE(engine::trace().events("set").empty());
    auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"name\" not stored"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"set\" not stored"), std::string::npos) << lines[1];
}

TEST_F(KeyValueStoreTest, UnusablePathKeepsNothing) {
    fs::create_directory(dir_ / "folder");
    writeBytes(dir_ / "folder" / "inside", "kept");
    writeBytes(dir_ / "plain", "a file");
    const std::string cases[] = {
        (dir_ / "missing" / "deeper" / "store.db").string(),
        (dir_ / "folder").string(),              // a folder where the file should be
        (dir_ / "plain" / "store.db").string(),  // a file where the folder should be
    };
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        engine::trace().clear();
        EXPECT_FALSE(store_.open(path));
        auto lines = logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
        expectNothingKept(store_, path);
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_EQ(readBytes(dir_ / "folder" / "inside"), "kept");
    EXPECT_EQ(readBytes(dir_ / "plain"), "a file");
    EXPECT_EQ(others().size(), 2u);  // "folder" and "plain": nothing was set aside or left behind
}

// Holds the store file locked, as another process could, from a connection of its own.
class Locker {
public:
    explicit Locker(const std::string& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~Locker() {
        release();
        sqlite3_close(db_);
    }
    void release() {
        if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = true;
};

// What another connection reads from the file: the value of `key`, or -1.
int fileInt(const std::string& file, const std::string& key) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int value = -1;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

std::vector<json> storedEvents() {
    std::vector<json> out;
    for (const auto& e : engine::trace().events()) {
        if (e["ev"] == "store" || e["ev"] == "set") out.push_back({e["ev"], e["key"], e["value"]});
    }
    return out;
}

// Another process holding the file locked during a run: a write never waits for it (a frame must
// not stall), it is held in memory where reads see it, one log line says so, and it is traced
// only once a retry has committed it, in the order the writes were made, a later value of a key
// replacing the held one.
TEST_F(KeyValueStoreTest, AWriteMeetingALockIsHeldAndCommittedOnceItGoes) {
    using Clock = std::chrono::steady_clock;
    ASSERT_TRUE(store_.open(file_, {.busyTimeoutMs = 5000}));
    store_.setInt("k", 1);
    {
        Locker lock(file_);
        engine::trace().clear();
        const auto start = Clock::now();
        store_.setInt("k", 2);
        store_.setFromText("t", "true");
        store_.setInt("k", 3);
        store_.inOneCommit([&] { store_.setString("s", "batch"); });
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000)) << "a write waited";
        EXPECT_EQ(store_.waiting(), 3u);
        EXPECT_EQ(store_.getInt("k", -1), 3);
        EXPECT_TRUE(store_.getBool("t", false));
        EXPECT_EQ(store_.getString("s"), "batch");
        EXPECT_EQ(store_.getString("k", "typed"), "typed");
        EXPECT_TRUE(storedEvents().empty());
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(file_ + " is locked by another process"), std::string::npos)
            << lines[0];
        store_.retryWaiting();  // still locked: nothing changes, no more lines
        EXPECT_EQ(store_.waiting(), 3u);
        EXPECT_EQ(logLines().size(), 1u);
    }
    EXPECT_EQ(fileInt(file_, "k"), 1);
    store_.retryWaiting();
    EXPECT_EQ(store_.waiting(), 0u);
    EXPECT_EQ(storedEvents(),
              (std::vector<json>{{"store", "k", 3}, {"set", "t", true}, {"store", "s", "batch"}}));
    EXPECT_EQ(fileInt(file_, "k"), 3);
    store_.setInt("k", 4);
    EXPECT_EQ(fileInt(file_, "k"), 4);
}

// The disk is waited for only by writes that change the file: a new store's file is made with its
// first write, in that write's commit, and a key set to the value (and type) it holds is traced
// without a commit, alone or in a batch; a batch commits only the last value of each key, and
// nothing when those are the file's already. A new store locked at its first write still gets
// both.
TEST_F(KeyValueStoreTest, OnlyWritesThatChangeTheFileCommit) {
    ASSERT_TRUE(store_.open(file_));
    EXPECT_EQ(store_.commits(), 0u);
    EXPECT_FALSE(fs::exists(file_)) << "a launch that writes nothing made the file";
    expectMissing(store_, "name");
    for (const auto& [key, value] : kValues) put(store_, key, value);
    const std::uint64_t commits = store_.commits();
    EXPECT_EQ(commits, kValues.size());
    const std::string bytes = readBytes(file_);

    engine::trace().clear();
    for (const auto& [key, value] : kValues) put(store_, key, value);
    store_.inOneCommit([&] {
        store_.setBool("soundOn", true);
        store_.setInt("zero", 0);
    });
    EXPECT_EQ(readBytes(file_), bytes) << "an unchanged write reached the file";
    EXPECT_EQ(store_.commits(), commits);
    EXPECT_EQ(storedEvents().size(), kValues.size() + 2);

    // The same number with another type changes the file; a batch whose second write restores
    // the key's value does not, though both writes are traced.
    store_.setInt("soundOn", 1);
    const std::string typed = readBytes(file_);
    engine::trace().clear();
    store_.inOneCommit([&] {
        store_.setInt("zero", 5);
        EXPECT_EQ(store_.getInt("zero", -1), 5);
        store_.setInt("zero", 0);
    });
    EXPECT_EQ(store_.commits(), commits + 1);
    EXPECT_EQ(readBytes(file_), typed);
    EXPECT_EQ(storedEvents(), (std::vector<json>{{"store", "zero", 5}, {"store", "zero", 0}}));
    store_.close();
    ASSERT_TRUE(store_.open(file_));
    expectStored(store_, "soundOn", 1);
    expectStored(store_, "zero", 0);
    store_.close();

    const std::string fresh = (dir_ / "fresh.db").string();
    ASSERT_TRUE(store_.open(fresh));
    {
        Locker lock(fresh);
        store_.setInt("k", 7);
        EXPECT_EQ(store_.waiting(), 1u);
    }
    store_.retryWaiting();
    EXPECT_EQ(store_.waiting(), 0u);
    EXPECT_EQ(fileInt(fresh, "k"), 7);
}

// A batch holds the trace: the events emitted while it is open, its writes among them (a nested
// batch's too), are written once its one commit has returned, in the order they happened. A
// commit that fails takes the writes' lines back, logs each key once the other lines are out,
// and leaves the file as it was.
TEST_F(KeyValueStoreTest, ABatchTracesEachWriteInItsPlaceOnceCommitted) {
    ASSERT_TRUE(store_.open(file_));
    store_.setInt("k", 1);
    const std::uint64_t commits = store_.commits();
    auto& trace = engine::trace();
    // "store k" for a write, the event's name for another line, a log line up to its reason
    // (which depends on where the write met the limit): "key \"k\" not stored".
    auto steps = [&] {
        std::vector<std::string> out;
        for (const auto& e : trace.events()) {
            const std::string ev = e["ev"];
            if (ev == "log") {
                const std::string msg = e["msg"];
                const std::size_t from = msg.find("key \""), to = msg.find(" not stored");
                out.push_back(msg.substr(from, to + 11 - from));
            } else {
                out.push_back(e.contains("key") ? ev + " " + e["key"].get<std::string>() : ev);
            }
        }
        return out;
    };

    trace.clear();
    store_.inOneCommit([&] {
        trace.emit("before");
        store_.setInt("k", 2);
        store_.inOneCommit([&] { store_.setFromText("t", "true"); });
        EXPECT_TRUE(trace.events().empty()) << "a line was written before the commit";
        EXPECT_EQ(fileInt(file_, "k"), 1);
        EXPECT_EQ(store_.getInt("k", -1), 2);
        trace.emit("after");
    });
    EXPECT_EQ(steps(), (std::vector<std::string>{"before", "store k", "set t", "after"}));
    EXPECT_EQ(store_.commits(), commits + 1);
    EXPECT_EQ(fileInt(file_, "k"), 2);

    trace.clear();
    {
        // Room for the journal, none for the file to grow into.
        testsupport::FileSizeLimit full(fs::file_size(file_));
        store_.inOneCommit([&] {
            trace.emit("before");
            store_.setInt("k", 3);
            store_.setString("big", std::string(100000, 'x'));
            trace.emit("after");
        });
    }
    EXPECT_EQ(steps(), (std::vector<std::string>{"before", "after", "key \"k\" not stored",
                                                 "key \"big\" not stored"}));
    EXPECT_EQ(store_.commits(), commits + 1);
    EXPECT_EQ(store_.getInt("k", -1), 2);
    EXPECT_EQ(fileInt(file_, "k"), 2);
}

// A lock that outlasts the run: closing gives the held writes one bounded wait, then logs each
// one with its key; a lock that goes within the wait loses nothing.
TEST_F(KeyValueStoreTest, HeldWritesGetOneWaitAtTheEnd) {
    ASSERT_TRUE(store_.open(file_, {.openWaitMs = 100, .busyTimeoutMs = 20}));
    store_.setInt("k", 1);
    {
        Locker lock(file_);
        store_.setInt("k", 2);
        store_.setFromText("t", "false");
        engine::trace().clear();
        store_.close();
    }
    auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(file_ + ": key \"k\" not stored: the store stayed locked"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("key \"t\" not stored"), std::string::npos) << lines[1];
    EXPECT_TRUE(storedEvents().empty());
    EXPECT_EQ(fileInt(file_, "k"), 1);

    ASSERT_TRUE(store_.open(file_, {.openWaitMs = 5000}));
    {
        Locker lock(file_);
        store_.setInt("k", 5);
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            lock.release();
        });
        engine::trace().clear();
        store_.finishWaiting();
        releaser.join();
    }
    EXPECT_EQ(storedEvents(), (std::vector<json>{{"store", "k", 5}}));
    EXPECT_EQ(fileInt(file_, "k"), 5);
}

// Locked at start-up: open() retries for its bounded wait, so a lock that goes in time costs
// nothing; one that stays is reported once, the file is left as it is (never taken for damage)
// and the run keeps nothing.
TEST_F(KeyValueStoreTest, LockedAtOpenIsRetriedThenReportedOnce) {
    ASSERT_TRUE(store_.open(file_));
    store_.setInt("k", 1);
    store_.close();
    using Clock = std::chrono::steady_clock;

    {
        Locker lock(file_);
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            lock.release();
        });
        engine::trace().clear();
        EXPECT_TRUE(store_.open(file_, {.openWaitMs = 5000}));
        releaser.join();
        EXPECT_TRUE(logLines().empty());
        EXPECT_EQ(store_.getInt("k", -1), 1);
        store_.close();
    }

    Locker lock(file_);
    const std::string before = readBytes(file_);
    engine::trace().clear();
    auto start = Clock::now();
    EXPECT_FALSE(store_.open(file_, {.openWaitMs = 300, .busyTimeoutMs = 20}));
    auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
    auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file_ + " is locked by another process"), std::string::npos)
        << lines[0];
    expectMissing(store_, "k");
    expectNothingKept(store_, file_);

    lock.release();
    EXPECT_EQ(readBytes(file_), before);
    EXPECT_TRUE(others().empty() || others() == std::vector<std::string>{"store.db-journal"});
    ASSERT_TRUE(store_.open(file_));
    expectStored(store_, "k", 1);
    expectMissing(store_, "name");
}

// `count` keys whose values tell them apart, `length` bytes and more each, in the store's own table
// (one transaction: a write at a time would take seconds of fsyncs).
std::vector<std::pair<std::string, std::string>> fillStore(const std::string& file, int count,
                                                           size_t length = 150) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "key%04d", i);
        rows.emplace_back(key, std::to_string(i) + ":" + std::string(length, 'a' + i % 26));
    }
    {
        // The store makes its table with its first write.
        KeyValueStore s;
        EXPECT_TRUE(s.open(file));
        s.setString(rows.front().first, rows.front().second);
    }
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, 'string', ?2)",
                       -1, &insert, nullptr);
    for (const auto& row : rows) {
        sqlite3_bind_text(insert, 1, row.first.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, row.second.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return rows;
}

// Pages of a store overwritten with garbage, or the file cut short: the rows a scan can still read
// arrive in the fresh store with their values, the rest are gone, and the damaged file is kept as
// it was. A cut must not carry the bytes it took away as zeros (SQLite reads past the end as
// zeros): a value cut in two, on its page or on the overflow page of a long value, is gone.
TEST_F(KeyValueStoreTest, CarriesTheReadableRowsOfADamagedStore) {
    struct Damage {
        const char* name;
        bool cut;     // the file ends at `from`; otherwise garbage from there on for `pages`
        double from;  // a share of the file's pages after the first (pages < 0: from the end)
        int pages;
        int keys;
        size_t length;   // of each value
        double minKept;  // the share of keys that must arrive
    };
    const Damage cases[] = {
        {"garbage in the last pages", false, 1.0, -3, 400, 150, 0.75},
        {"garbage in pages in the middle", false, 0.5, 2, 400, 150, 0.75},
        {"cut inside the last page", true, 1.0, 0, 400, 150, 0.75},
        {"cut in the middle of a page halfway through", true, 0.5, 0, 400, 150, 0.35},
        {"cut inside the last overflow page of a long value", true, 1.0, 0, 60, 3000, 0.75},
    };
    for (const auto& damage : cases) {
        SCOPED_TRACE(damage.name);
        fs::remove(file_);
        auto rows = fillStore(file_, damage.keys, damage.length);
        std::string bytes = readBytes(file_);
        const size_t page = 4096, pages = bytes.size() / page;
        ASSERT_GT(pages, 10u);
        if (damage.cut) {
            bytes.resize((1 + static_cast<size_t>(damage.from * (pages - 1))) * page - page / 2);
        } else {
            size_t first = damage.pages < 0 ? pages + damage.pages
                                            : 1 + static_cast<size_t>(damage.from * (pages - 1));
            size_t count = static_cast<size_t>(damage.pages < 0 ? -damage.pages : damage.pages);
            bytes.replace(first * page, count * page, garbage(count * page, 7));
        }
        writeBytes(file_, bytes);
        engine::trace().clear();

        ASSERT_TRUE(store_.open(file_));
        size_t kept = 0;
        for (const auto& [key, value] : rows) {
            std::string got = store_.getString(key, kNoString);
            if (got == kNoString) continue;
            EXPECT_EQ(got, value) << key;
            ++kept;
        }
        EXPECT_GE(kept, static_cast<size_t>(damage.minKept * static_cast<double>(rows.size())));
        EXPECT_LT(kept, rows.size());
        auto names = others();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(readBytes(dir_ / names[0]), bytes);
        auto lines = logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find((dir_ / names[0]).string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("with the " + std::to_string(kept) + " keys still readable"),
                  std::string::npos)
            << lines[0];

        // The fresh store is whole: a reopen finds nothing wrong and the carried keys stay.
        store_.close();
        engine::trace().clear();
        ASSERT_TRUE(store_.open(file_));
        EXPECT_TRUE(logLines().empty());
        EXPECT_EQ(store_.getString(rows[0].first, kNoString), rows[0].second);
        store_.close();
        fs::remove(dir_ / names[0]);
    }
}

// A launch killed at each step of a damaged store's repair (after each carried key is written,
// once the repaired store is whole, once the damaged file has its second name, once the repaired
// store has taken its place): the next open carries every key the damage left readable.
TEST_F(KeyValueStoreTest, AKillDuringARepairLosesNoReadableKey) {
    auto rows = fillStore(file_, 100);
    std::string bytes = readBytes(file_);
    bytes.resize(bytes.size() - 2048);  // cut inside its last page
    writeBytes(file_, bytes);
    const std::vector<engine::kv::Row> readable = engine::kv::readableRows(file_);
    ASSERT_GT(readable.size(), 50u);
    const int rowSteps = static_cast<int>(readable.size());
    // The first, a middle and the last key written, then the three steps after them.
    for (int killAt : {1, rowSteps / 2, rowSteps, rowSteps + 1, rowSteps + 2, rowSteps + 3}) {
        SCOPED_TRACE("killed at step " + std::to_string(killAt) + " of " +
                     std::to_string(rowSteps + 3));
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        writeBytes(file_, bytes);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int reached = 0;
            KeyValueStore store;
            store.open(file_, {.repairStep = [&](const char*) {
                           if (++reached == killAt) _exit(9);
                       }});
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "status " << status;

        ASSERT_TRUE(store_.open(file_));
        for (const auto& row : readable) {
            ASSERT_EQ(store_.getString(row.key, kNoString), row.text) << row.key;
        }
        store_.close();
    }
}

// A launch killed at each step of making a new store's file (the bytes written, synced, the file
// named, its folder synced): the folder then holds no store and nothing else, or the whole store
// with every key of its first commit. A store already there is written in place, never made anew.
TEST_F(KeyValueStoreTest, AKillWhileANewStoreIsMadeLeavesNoneOrAllOfIt) {
    const char* const steps[] = {"written", "synced", "named", "folder synced"};
    for (int killAt = 0; killAt < 4; ++killAt) {
        SCOPED_TRACE(std::string("killed once ") + steps[killAt]);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KeyValueStore store;
            store.open(file_, {.newStoreStep = [&](const char* step) {
                           if (std::strcmp(step, steps[killAt]) == 0) _exit(9);
                       }});
            store.inOneCommit([&] {
                store.setInt("a", 1);
                store.setString("b", "two");
                store.setBool("c", true);
            });
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "status " << status;

        const bool named = killAt >= 2;
        EXPECT_EQ(fs::exists(file_), named);
        EXPECT_TRUE(others().empty());
        engine::trace().clear();
        ASSERT_TRUE(store_.open(file_));
        if (named) {
            expectStored(store_, "a", 1);
            expectStored(store_, "b", "two");
            expectStored(store_, "c", true);
        } else {
            expectMissing(store_, "a");
        }
        EXPECT_TRUE(logLines().empty());
        store_.close();
    }

    const auto inode = [&] {
        struct stat st {};
        ::stat(file_.c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    int stepsSeen = 0;
    ASSERT_TRUE(store_.open(file_, {.newStoreStep = [&](const char*) { ++stepsSeen; }}));
    store_.setInt("a", 2);
    store_.close();
    EXPECT_EQ(stepsSeen, 0);
    EXPECT_EQ(inode(), before);
    ASSERT_TRUE(store_.open(file_));
    expectStored(store_, "a", 2);
    expectStored(store_, "b", "two");
}

// Something put at a new store's path while its file is being made, just before it is named: it
// is never replaced. Another process's store takes the write beside its own keys; a symbolic link
// is not written through (the write is logged, the file it points to stays as it was).
TEST_F(KeyValueStoreTest, ANewStoreNeverReplacesWhatAppearedAtItsPath) {
    const fs::path outside = dir_ / "outside.db";
    struct Case {
        const char* name;
        std::function<void()> appear;
        bool stored;
    };
    const Case cases[] = {
        {"another process's store",
         [&] {
             KeyValueStore other;
             other.open(file_);
             other.setString("theirs", "kept");
         },
         true},
        {"a symbolic link", [&] { fs::create_symlink(outside, file_); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        {
            KeyValueStore other;
            ASSERT_TRUE(other.open(outside.string()));
            other.setInt("k", 1);
        }
        const std::string outsideBytes = readBytes(outside);
        engine::trace().clear();
        ASSERT_TRUE(store_.open(file_, {.newStoreStep = [&](const char* step) {
                                    if (std::strcmp(step, "synced") == 0) c.appear();
                                }}));
        store_.setInt("mine", 7);
        EXPECT_EQ(readBytes(outside), outsideBytes);
        if (c.stored) {
            ASSERT_FALSE(storedEvents().empty());
            EXPECT_EQ(storedEvents().back(), json({"store", "mine", 7}));
            EXPECT_EQ(store_.getString("theirs"), "kept");
            store_.close();
            ASSERT_TRUE(store_.open(file_));
            expectStored(store_, "mine", 7);
            expectStored(store_, "theirs", "kept");
        } else {
            EXPECT_TRUE(storedEvents().empty());
            EXPECT_TRUE(fs::is_symlink(file_));
            const auto lines = logLines();
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(lines.back().find("key \"mine\" not stored"), std::string::npos)
                << lines.back();
        }
        store_.close();
    }
}

// A new store's file that does not fit (a full disk) leaves nothing at its path; the write is
// logged, not traced, and a later write with room makes the store.
TEST_F(KeyValueStoreTest, ANewStoreThatDoesNotFitLeavesNothing) {
    ASSERT_TRUE(store_.open(file_));
    {
        testsupport::FileSizeLimit full(4096);  // a store file takes two pages
        store_.setInt("k", 1);
    }
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_TRUE(others().empty());
    EXPECT_TRUE(storedEvents().empty());
    auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file_ + ": key \"k\" not stored"), std::string::npos) << lines[0];
    expectMissing(store_, "k");
    store_.setInt("k", 2);
    EXPECT_EQ(storedEvents(), (std::vector<json>{{"store", "k", 2}}));
    EXPECT_EQ(fileInt(file_, "k"), 2);
}

// A journal left beside a store that is gone (a commit killed half way, then the store deleted)
// belongs to no database: a new store made there must not take it for its own and roll the old
// pages into itself.
TEST_F(KeyValueStoreTest, AJournalWithoutItsStoreIsNotRolledIntoANewOne) {
    fillStore(file_, 300);
    // A transaction larger than SQLite's page cache writes pages into the file before it commits,
    // with the journal synced beside it; the process ends there.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(file_.c_str(), &db);
        sqlite3_exec(db, "PRAGMA cache_size = 2; BEGIN; UPDATE kv SET value = value || 'changed'",
                     nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(file_ + "-journal"));
    fs::remove(file_);

    ASSERT_TRUE(store_.open(file_));
    store_.setString("fresh", "new");
    store_.close();
    engine::trace().clear();
    ASSERT_TRUE(store_.open(file_));
    expectStored(store_, "fresh", "new");
    expectMissing(store_, "key0001");
    EXPECT_TRUE(logLines().empty());
}

// The read cache never hides another process's commit: after writes to the file by another store,
// by SQLite itself, or by SQLite in the WAL journal mode (whose commits leave the file's header as
// it was), reads see the new values and a key that was missing, and a write of the value this
// store last saw is committed, not taken for one the file holds already.
TEST_F(KeyValueStoreTest, ReadsAndWritesSeeAnotherProcessesCommits) {
    const auto raw = [&](const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(file_.c_str(), &db);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    };
    struct Writer {
        const char* name;
        std::function<void(int k)> write;  // k, and n = 5
    };
    const Writer writers[] = {
        {"another store",
         [&](int k) {
             KeyValueStore other;
             other.open(file_);
             other.setInt("k", k);
             other.setInt("n", 5);
         }},
        {"SQLite",
         [&](int k) {
             raw("UPDATE kv SET value = " + std::to_string(k) +
                 " WHERE key = 'k'; INSERT OR REPLACE INTO kv VALUES ('n', 'int', 5)");
         }},
        {"SQLite in WAL mode",
         [&](int k) {
             raw("PRAGMA journal_mode = WAL; UPDATE kv SET value = " + std::to_string(k) +
                 " WHERE key = 'k'; INSERT OR REPLACE INTO kv VALUES ('n', 'int', 5)");
         }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        // A store made by this run (its file not opened by SQLite yet) or one already there.
        for (const bool made : {true, false}) {
            for (const bool readFirst : {true, false}) {
                SCOPED_TRACE(std::string(made ? "new store" : "store already there") +
                             (readFirst ? ", reads" : ", writes"));
                for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
                if (!made) {
                    ASSERT_TRUE(store_.open(file_));
                    store_.setInt("k", 0);
                    store_.close();
                }
                ASSERT_TRUE(store_.open(file_));
                store_.setInt("k", 1);
                EXPECT_EQ(store_.getInt("k", -1), 1);
                EXPECT_EQ(store_.getInt("n", -1), -1);
                writer.write(2);
                if (readFirst) {
                    EXPECT_EQ(store_.getInt("k", -1), 2);
                    EXPECT_EQ(store_.getInt("n", -1), 5);
                    writer.write(3);
                    EXPECT_EQ(store_.getInt("k", -1), 3);
                } else {
                    store_.setInt("k", 1);
                    EXPECT_EQ(fileInt(file_, "k"), 1);
                    EXPECT_EQ(store_.getInt("n", -1), 5);
                }
                store_.close();
            }
        }
    }
}

// The store never writes through a symbolic link: one in place of the store is refused for the
// run (one line), one in place of its journal is removed before SQLite could write through it;
// what they point to stays as it was.
TEST_F(KeyValueStoreTest, NeverWritesThroughALink) {
    const fs::path outside = dir_ / "outside.db";
    {
        KeyValueStore other;
        ASSERT_TRUE(other.open(outside.string()));
        other.setInt("k", 1);
    }
    const std::string before = readBytes(outside);
    fs::create_symlink(outside, file_);
    EXPECT_FALSE(store_.open(file_));
    auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file_ + " is a symbolic link"), std::string::npos) << lines[0];
    store_.setInt("k", 2);
    EXPECT_EQ(readBytes(outside), before);
    store_.close();

    fs::remove(file_);
    writeBytes(dir_ / "victim", "precious");
    fs::create_symlink(dir_ / "victim", file_ + "-journal");
    ASSERT_TRUE(store_.open(file_));
    store_.setInt("k", 3);
    EXPECT_EQ(store_.getInt("k", -1), 3);
    EXPECT_EQ(readBytes(dir_ / "victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(file_ + "-journal"));
}

// A damaged store met on a full disk: no fresh store can be made, or it cannot take the keys
// still readable. The damaged file stays in its place byte for byte, so that a launch with room
// carries them, and this run keeps nothing (one log line for the open, one for each write).
TEST_F(KeyValueStoreTest, ADamagedStoreOnAFullDiskIsLeftForALaterLaunch) {
    struct Room {
        const char* name;
        size_t bytes;  // the largest file the disk takes
    };
    const Room rooms[] = {{"no room for a fresh store", 0}, {"no room for the keys", 8192}};
    for (const auto& room : rooms) {
        SCOPED_TRACE(room.name);
        fs::remove(file_);
        auto rows = fillStore(file_, 400);
        std::string bytes = readBytes(file_);
        bytes.resize(bytes.size() - 2048);  // cut inside its last page
        writeBytes(file_, bytes);
        engine::trace().clear();
        {
            testsupport::FileSizeLimit full(room.bytes);
            EXPECT_FALSE(store_.open(file_));
            store_.setString("later", "x");
        }
        auto lines = logLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("left it in place for the next launch"), std::string::npos)
            << lines[0];
        EXPECT_NE(lines[1].find("\"later\" not stored"), std::string::npos) << lines[1];
        EXPECT_TRUE(engine::trace().events("store").empty());
        store_.close();
        EXPECT_EQ(readBytes(file_), bytes);
        EXPECT_TRUE(others().empty());

        // With room, the next open carries the keys still readable.
        engine::trace().clear();
        ASSERT_TRUE(store_.open(file_));
        EXPECT_EQ(store_.getString(rows[0].first, kNoString), rows[0].second);
        EXPECT_EQ(others().size(), 1u);
        store_.close();
        for (const auto& name : others()) fs::remove(dir_ / name);
    }
}

// Makes a folder refuse new files for as long as it lives, for root too where the file system
// allows it (the immutable flag); else by its permissions. `why` says when neither holds.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& dir) : dir_(dir) {
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable_ = ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!immutable_) fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
        std::ofstream probe(dir / "probe");
        if (probe) {
            why_ =
                "this user can write in a folder without write permission, and the file "
                "system has no immutable flag";
            probe.close();
            fs::remove(dir / "probe");
        }
    }
    ~ReadOnlyFolder() {
        if (immutable_) {
            int flags = 0;
            if (ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
        } else {
            fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    const std::string& why() const { return why_; }

private:
    fs::path dir_;
    int fd_ = -1;
    bool immutable_ = false;
    std::string why_;
};

// A data folder that takes no new file is reported once at open, with the reason: a store file
// already there is still read; with none, reads give defaults. Writes are logged either way.
TEST_F(KeyValueStoreTest, ReadOnlyFolderIsReportedOnce) {
    ASSERT_TRUE(store_.open(file_));
    store_.setInt("k", 1);
    store_.close();
    const std::string before = readBytes(file_);
    ReadOnlyFolder readOnly(dir_);
    if (!readOnly.why().empty()) GTEST_SKIP() << readOnly.why();

    engine::trace().clear();
    EXPECT_FALSE(store_.open(file_));
    auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file_ + ": its folder is read-only ("), std::string::npos) << lines[0];
    // The reason is the system's own word for the refusal.
    bool reason = false;
    for (int err : {EPERM, EACCES, EROFS})
        reason |= lines[0].find(std::strerror(err)) != std::string::npos;
    EXPECT_TRUE(reason) << lines[0];
    expectStored(store_, "k", 1);
    engine::trace().clear();
    store_.setInt("k", 2);
    EXPECT_TRUE(engine::trace().events("store").empty());
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("key \"k\" not stored"), std::string::npos) << logLines()[0];
    expectStored(store_, "k", 1);
    store_.close();
    EXPECT_EQ(readBytes(file_), before);

    const std::string fresh = (dir_ / "other.db").string();
    engine::trace().clear();
    EXPECT_FALSE(store_.open(fresh));
    lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(fresh + " cannot be opened: its folder is not writable ("),
              std::string::npos)
        << lines[0];
    expectNothingKept(store_, fresh);
}

}  // namespace
