// The store through the game, killed: a write-heavy headless script (the sound button pressed
// again and again, outside `set` writes between the presses) is run many times and each run is
// killed with SIGKILL at a random moment. After each cut the store is opened as the next launch
// opens it: it must open without being set aside, and every write its trace shows as done must be
// in it.
//
// A write commits before its trace line is written, so at a cut the store may hold one commit more
// than the trace shows, never one less. A commit is one write, or several the game makes together
// in one frame (the launch's, a feed's keys), all traced once it has returned; a key written twice
// in one commit holds the last value. Runs are deterministic, so the writes in flight are those a
// full run traces next in the frame of the next one; their keys may hold their values instead of
// the traced ones.
//
// MINIMART_KILL_CUTS sets the number of cuts (default 200), MINIMART_KILL_SEED the seed of the
// kill moments (default: random, printed).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/kv_store.h"
#include "engine/system/engine.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kPresses = 40;
constexpr int kParallel = 4;

int envInt(const char* name, int def) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : def;
}

// The sound button of the title screen pressed kPresses times, each press followed by an outside
// write of a key of its own (numbers, booleans and strings in turn).
std::string writeHeavyScript() {
    std::string script = "ready MainMenu\n";
    for (int i = 0; i < kPresses; ++i) {
        script += "tap 50 70\n";
        std::string value = i % 3 == 0   ? std::to_string(i * 7 - 100)
                            : i % 3 == 1 ? (i % 2 == 0 ? "true" : "false")
                                         : "text-" + std::to_string(i);
        script += "set key" + std::to_string(i) + " " + value + "\n";
    }
    return script;
}

struct Write {
    std::string ev;
    std::string key;
    json value;
    double t = 0;  // the frame's time stamp
    bool operator==(const Write&) const = default;
};

// The store and set events of a trace, up to its first line that is not whole.
std::vector<Write> tracedWrites(const fs::path& trace) {
    std::vector<Write> writes;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        json e = json::parse(line, nullptr, false);
        if (e.is_discarded() || !e.is_object()) break;
        if (e["ev"] == "store" || e["ev"] == "set")
            writes.push_back({e["ev"], e["key"], e["value"], e["t"].get<double>()});
    }
    return writes;
}

std::string dump(const json& value) {
    return value.is_null() ? "(missing)" : value.dump();
}

// What the store holds under `key`, read with the type of `like`; null when it holds nothing
// of that type.
json storedLike(engine::KeyValueStore& store, const std::string& key, const json& like) {
    if (like.is_boolean()) {
        bool a = store.getBool(key, false), b = store.getBool(key, true);
        return a == b ? json(a) : json();
    }
    if (like.is_number_integer()) {
        int32_t a = store.getInt(key, 0), b = store.getInt(key, 1);
        return a == b ? json(a) : json();
    }
    std::string a = store.getString(key, "\x01"), b = store.getString(key, "\x02");
    return a == b ? json(a) : json();
}

class StoreKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "store_kill_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        work_ = templ;
        std::ofstream(work_ / "script.txt") << writeHeavyScript();
        engine::setLogQuiet(true);
        engine::trace().openMemory();
    }
    void TearDown() override {
        engine::trace().close();
        engine::setLogQuiet(false);
        std::error_code ec;
        fs::remove_all(work_, ec);
    }

    // Starts the game on the script with data and trace under `dir`.
    pid_t launch(const fs::path& dir) {
        fs::create_directories(dir);
        std::fflush(nullptr);  // or the child writes out our buffered output a second time
        pid_t pid = fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen((dir / "stderr").c_str(), "w", stderr);
            std::string script = (work_ / "script.txt").string();
            std::string data = (dir / "data").string();
            std::string trace = (dir / "trace.jsonl").string();
            execl(MINIMART_BIN, MINIMART_BIN, "--script", script.c_str(), "--data-dir",
                  data.c_str(), "--trace", trace.c_str(), "--shots", dir.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

    fs::path work_;
};

struct Tally {
    int cuts = 0;            // runs killed before they ended
    int cutsWithWrites = 0;  // of those, runs whose trace shows at least one write
    int ended = 0;           // runs that ended before their kill came (not cuts)
    int checked = 0;         // keys compared with the store
    int inFlight = 0;        // keys holding the write that was in flight at the cut
    int losses = 0;          // keys whose traced value the store does not hold
    int unopened = 0;        // stores that did not open whole
    int diverged = 0;        // traces whose writes are not a prefix of the full run's
};

TEST_F(StoreKillTest, EveryTracedWriteIsInTheStoreAfterAKill) {
    const int wantCuts = envInt("MINIMART_KILL_CUTS", 200);
    const unsigned seed = static_cast<unsigned>(
        envInt("MINIMART_KILL_SEED", static_cast<int>(std::random_device{}())));
    std::printf("kill moments from seed %u (MINIMART_KILL_SEED)\n", seed);
    std::mt19937 random(seed);

    // A full run gives the writes in their order and how long a run takes.
    auto start = Clock::now();
    pid_t ref = launch(work_ / "full");
    int status = 0;
    ASSERT_EQ(waitpid(ref, &status, 0), ref);
    const auto runTime = Clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the full run failed, status " << status << ": " << [&] {
               std::ifstream in(work_ / "full" / "stderr");
               return std::string(std::istreambuf_iterator<char>(in), {});
           }();
    const std::vector<Write> full = tracedWrites(work_ / "full" / "trace.jsonl");
    ASSERT_GE(full.size(), static_cast<size_t>(2 * kPresses));
    std::printf("full run: %zu writes in %lld ms\n", full.size(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(runTime).count()));

    Tally tally;
    auto check = [&](const fs::path& dir) {
        std::vector<Write> cut = tracedWrites(dir / "trace.jsonl");
        if (cut.size() > full.size() || !std::equal(cut.begin(), cut.end(), full.begin())) {
            ++tally.diverged;
            ADD_FAILURE() << dir << ": the trace's writes are not those of the full run";
            return;
        }
        if (!cut.empty()) ++tally.cutsWithWrites;
        std::map<std::string, json> traced;
        for (const auto& w : cut) traced[w.key] = w.value;
        // The writes in flight: the next one a full run traces and those after it in its frame.
        std::vector<const Write*> next;
        for (size_t i = cut.size(); i < full.size() && full[i].t == full[cut.size()].t; ++i) {
            next.push_back(&full[i]);
        }

        // The next launch opens the store just like this (making the folder if the cut came
        // before the game did).
        fs::create_directories(dir / "data");
        engine::trace().clear();
        engine::KeyValueStore store;
        const std::string file = (dir / "data" / "store.sqlite").string();
        bool opened = store.open(file);
        auto logs = engine::trace().events("log");
        bool setAside = false;
        for (const auto& entry : fs::directory_iterator(dir / "data")) {
            setAside |= entry.path().filename().string().find(".corrupt") != std::string::npos;
        }
        if (!opened || !logs.empty() || setAside) {
            ++tally.unopened;
            ADD_FAILURE() << file << " did not open whole"
                          << (logs.empty() ? "" : ": " + logs[0]["msg"].get<std::string>());
            return;
        }
        for (const auto& [key, value] : traced) {
            ++tally.checked;
            json got = storedLike(store, key, value);
            if (got == value) continue;
            if (std::any_of(next.begin(), next.end(),
                            [&](const Write* w) { return w->key == key && got == w->value; })) {
                ++tally.inFlight;
                continue;
            }
            ++tally.losses;
            ADD_FAILURE() << dir << ": key \"" << key << "\" traced as " << value.dump()
                          << ", the store holds " << dump(got);
        }
    };

    // Up to kParallel runs at a time, each killed at a moment of its own within a full run's
    // length; a run that ends first is no cut and is replaced. A machine busy with other tests
    // makes runs slower or faster than the one measured: the kill window follows the shortest run
    // seen to its end, so that most runs are cut.
    struct Running {
        pid_t pid;
        fs::path dir;
        Clock::time_point startedAt;
        Clock::time_point killAt;
    };
    long long windowUs = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
    std::vector<Running> running;
    int started = 0;
    const int maxRuns = wantCuts * 10;
    while (tally.cuts < wantCuts && tally.unopened + tally.diverged == 0) {
        while (static_cast<int>(running.size()) < kParallel &&
               tally.cuts + static_cast<int>(running.size()) < wantCuts && started < maxRuns) {
            fs::path dir = work_ / ("run" + std::to_string(started++));
            pid_t pid = launch(dir);
            std::uniform_int_distribution<long long> moment(0, windowUs);
            const auto now = Clock::now();
            running.push_back({pid, dir, now, now + std::chrono::microseconds(moment(random))});
        }
        if (running.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (size_t i = 0; i < running.size();) {
            Running& r = running[i];
            int st = 0;
            pid_t done = waitpid(r.pid, &st, WNOHANG);
            if (done == 0 && Clock::now() >= r.killAt) {
                kill(r.pid, SIGKILL);
                done = waitpid(r.pid, &st, 0);
            }
            if (done == 0) {
                ++i;
                continue;
            }
            if (WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) {
                ++tally.cuts;
                check(r.dir);
            } else {
                ++tally.ended;
                const auto lasted = std::chrono::duration_cast<std::chrono::microseconds>(
                                        Clock::now() - r.startedAt)
                                        .count();
                windowUs =
                    std::max<long long>(1000, std::min<long long>(windowUs, lasted * 9 / 10));
                EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
                    << r.dir << " ended with status " << st;
            }
            std::error_code ec;
            fs::remove_all(r.dir, ec);
            running.erase(running.begin() + static_cast<long>(i));
        }
    }
    for (auto& r : running) {
        kill(r.pid, SIGKILL);
        waitpid(r.pid, nullptr, 0);
    }

    std::printf(
        "cuts %d (%d with writes traced), runs that ended first %d; keys checked %d, in flight %d; "
        "losses %d, stores that did not open %d, diverging traces %d\n",
        tally.cuts, tally.cutsWithWrites, tally.ended, tally.checked, tally.inFlight, tally.losses,
        tally.unopened, tally.diverged);
    EXPECT_GE(tally.cuts, wantCuts);
    EXPECT_EQ(tally.losses, 0);
    EXPECT_EQ(tally.unopened, 0);
    EXPECT_EQ(tally.diverged, 0);
}

}  // namespace
