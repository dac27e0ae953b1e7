// Whole processes of the headless game, spawned and timed from outside:
//  - cold start to the title screen ready (`ready MainMenu`, nothing drawn), against the floor: an
//    empty program linked with SDL2 and SDL2_image (launch_floor), the two run by turns, 30 times
//    each, with the data folder on tmpfs and on the disk; medians, and the game's as a ratio to the
//    floor's (goal: at most 2.0). Also to the first rendered frame (a script whose first command
//    is `shot`);
//  - playthrough: the whole game in one process (docs/demo/whole-game.txt, or the script given),
//    startup included: simulated seconds (the trace's last event) per wall second (goal: at
//    least 4,000 without screenshots on tmpfs), the same per CPU second (user and system: what a
//    busy machine changes least), and the peak resident memory (goal: under 40 MB);
//    without its screenshots (what a headless playthrough costs), with them, and with the data
//    folder on the disk; the median of 7 rounds and the best;
//  - chains of the scripts there are today, one process each: the end-to-end play scripts
//    (tests/e2e/play_*) with the cake demo, and every demo and play script (most demos take
//    screenshots: each a software-rendered frame and a PNG written).
// The machine may be busy: the figures to compare are the ratios and medians of one run.
//   ./build/release-tests/bench_launch [--whole-game SCRIPT] [--floor PROGRAM] [path/to/minimart]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user and system
    long peakKb = 0;
    int status = -1;
};

// Runs `args` with standard output and error going nowhere.
Run spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakKb = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&io);
    return run;
}

// A fresh, empty folder.
fs::path freshDir(const fs::path& path) {
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// The simulated time of a trace's last event.
double lastTime(const fs::path& trace) {
    std::ifstream in(trace);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    if (last.empty()) return 0;
    return nlohmann::json::parse(last, nullptr, false).value("t", 0.0);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct ColdStart {
    std::vector<double> game, floor;
    long peakKb = 0;
};

// Cold starts of `command`, 30 by turns with the floor program (when there is one).
ColdStart coldStarts(const std::string& bin, const std::string& floor, const fs::path& work,
                     const fs::path& dataRoot, const std::string& command) {
    const fs::path script = work / "cold.txt";
    std::ofstream(script) << command << "\n";
    ColdStart c;
    for (int i = 0; i < 30; ++i) {
        if (!floor.empty()) c.floor.push_back(spawn({floor}).wallSeconds);
        const fs::path data = freshDir(dataRoot / "data");
        const Run r = spawn({bin, "--script", script.string(), "--data-dir", data.string(),
                             "--shots", (work / "shots").string()});
        if (r.status != 0) {
            std::printf("cold start: minimart exited %d\n", r.status);
            return {};
        }
        c.game.push_back(r.wallSeconds);
        c.peakKb = std::max(c.peakKb, r.peakKb);
    }
    return c;
}

void coldStart(const std::string& bin, const std::string& floor, const fs::path& work,
               const fs::path& dataRoot, const char* what, const std::string& command) {
    const ColdStart c = coldStarts(bin, floor, work, dataRoot, command);
    if (c.game.empty()) return;
    std::printf("%-44s median %6.1f ms  best %6.1f ms  peak RSS %5.1f MB", what,
                median(c.game) * 1000, *std::min_element(c.game.begin(), c.game.end()) * 1000,
                c.peakKb / 1024.0);
    if (!c.floor.empty()) {
        std::printf("  floor median %5.1f ms  ratio %4.2f", median(c.floor) * 1000,
                    median(c.game) / median(c.floor));
    }
    std::printf("\n");
}

// The scene a script names in a "# start: SCENE" line, or "".
std::string startLine(const fs::path& script) {
    std::ifstream in(script);
    const std::string tag = "# start:";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(tag, 0) != 0) continue;
        const auto from = line.find_first_not_of(' ', tag.size());
        return from == std::string::npos ? "" : line.substr(from);
    }
    return "";
}

// The first scene of the play scripts that start inside an activity and say so nowhere.
const std::map<std::string, std::string> kStarts = {
    {"play_grocery", "GamePlaySceneGroceryShopping"},
    {"play_vegnfruits", "GamePlaySceneVegnFruitsShopping"},
    {"play_crockery", "GamePlaySceneCrockeryShopping"},
    {"play_cashier", "GamePlaySceneCashierItems"},
};

// The scripts of the source tree's docs/demo and tests/e2e that `keep` accepts (by file name).
std::vector<fs::path> scriptsWhere(bool (*keep)(const std::string&)) {
    std::vector<fs::path> scripts;
    for (const char* folder : {"docs/demo", "tests/e2e"})
        for (const auto& e : fs::directory_iterator(fs::path(MINIMART_SOURCE_DIR) / folder))
            if (e.path().extension() == ".txt" && keep(e.path().filename().string()))
                scripts.push_back(e.path());
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

// Runs `scripts` one process each, data folders under `dataRoot`, best of `rounds`: simulated
// seconds per wall second over all of them, and the highest peak resident memory of any.
void playthrough(const std::string& bin, const fs::path& work, const fs::path& dataRoot,
                 const char* what, const std::vector<fs::path>& scripts, int rounds) {
    if (scripts.empty()) return;
    double bestRate = 0, simulated = 0, bestWall = 0;
    std::vector<double> rates, cpuRates;
    long peak = 0;
    std::string peakScript;
    for (int round = 0; round < rounds; ++round) {
        double wall = 0, cpu = 0;
        simulated = 0;
        for (const auto& script : scripts) {
            const std::string name = script.stem().string();
            const fs::path data = freshDir(dataRoot / "data");
            std::vector<std::string> args = {bin,
                                             "--script",
                                             script.string(),
                                             "--data-dir",
                                             data.string(),
                                             "--shots",
                                             freshDir(work / "shots").string(),
                                             "--trace",
                                             (work / "trace.jsonl").string()};
            std::string start = startLine(script);
            if (auto it = kStarts.find(name); it != kStarts.end()) start = it->second;
            if (!start.empty()) {
                args.push_back("--start");
                args.push_back(start);
            }
            const Run r = spawn(args);
            if (r.status != 0) std::printf("  %s: minimart exited %d\n", name.c_str(), r.status);
            wall += r.wallSeconds;
            cpu += r.cpuSeconds;
            simulated += lastTime(work / "trace.jsonl");
            if (r.peakKb > peak) peak = r.peakKb, peakScript = name;
        }
        rates.push_back(simulated / wall);
        cpuRates.push_back(simulated / cpu);
        if (simulated / wall > bestRate) bestRate = simulated / wall, bestWall = wall;
    }
    std::printf(
        "%-46s %2zu process(es) %6.1f sim s: median %5.0f sim s / wall s, best %5.0f (%5.2f wall "
        "s), median %5.0f sim s / CPU s, peak RSS %5.1f MB (%s)\n",
        what, scripts.size(), simulated, median(rates), bestRate, bestWall, median(cpuRates),
        peak / 1024.0, peakScript.c_str());
    fs::remove_all(dataRoot / "data");
}

// `script` without its `shot` lines, written into `work`.
fs::path withoutShots(const fs::path& script, const fs::path& work) {
    const fs::path out = work / ("noshots-" + script.filename().string());
    std::ifstream in(script);
    std::ofstream o(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("shot ", 0) != 0) o << line << "\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string bin = MINIMART_BINARY, whole_game, floor = LAUNCH_FLOOR;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--whole-game" && i + 1 < argc)
            whole_game = argv[++i];
        else if (a == "--floor" && i + 1 < argc)
            floor = argv[++i];
        else
            bin = a;
    }
    const fs::path work =
        fs::temp_directory_path() / ("minimart_bench_launch_" + std::to_string(getpid()));
    freshDir(work);
    freshDir(work / "shots");
    std::printf("minimart: %s\nfloor: %s\n", bin.c_str(), floor.c_str());
    // The store writes every key through to the disk (synchronous SQLite): on a tmpfs the figures
    // show the game itself, on the disk what a player's machine adds.
    const fs::path shm = "/dev/shm";
    const fs::path memory = fs::is_directory(shm) ? shm / work.filename() : work;
    coldStart(bin, floor, work, memory, "cold start to the title ready, tmpfs", "ready MainMenu");
    coldStart(bin, floor, work, work, "cold start to the title ready, disk", "ready MainMenu");
    coldStart(bin, "", work, memory, "cold start to the first frame, tmpfs", "shot first.png");
    const fs::path whole = whole_game.empty()
                               ? fs::path(MINIMART_SOURCE_DIR) / "docs/demo/whole-game.txt"
                               : fs::path(whole_game);
    std::printf("each: 7 rounds (the chains: 3)\n");
    if (fs::exists(whole)) {
        const std::vector<fs::path> shots{whole}, plain{withoutShots(whole, work)};
        playthrough(bin, work, memory, "whole game, data on tmpfs", plain, 7);
        playthrough(bin, work, work, "whole game, data on disk", plain, 7);
        playthrough(bin, work, memory, "whole game with its screenshots, tmpfs", shots, 7);
    } else {
        std::printf("no %s: whole-game runs skipped\n", whole.c_str());
    }
    const auto plays = scriptsWhere(
        [](const std::string& n) { return n.rfind("play_", 0) == 0 || n == "cake.txt"; });
    playthrough(bin, work, memory, "play scripts and cake demo, chained, tmpfs", plays, 3);
    const auto all = scriptsWhere([](const std::string&) { return true; });
    playthrough(bin, work, memory, "every demo and play script, chained, tmpfs", all, 3);
    fs::remove_all(memory);
    fs::remove_all(work);
    return 0;
}
