// Loading and building layouts from the game's own assets: the node tree and the timeline of the
// largest layout, and one frame of that timeline playing.
//   ./build/release-tests/bench_layout
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/content/layout.h"
#include "engine/content/timeline.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/render/texture.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

using namespace engine;

namespace {

std::size_t countNodes(const Node& n) {
    std::size_t count = 1;
    for (const auto& child : n.children()) count += countNodes(*child);
    return count;
}

// The layout in assets/scenes that builds the most nodes (embedded layouts included).
std::string largestLayout() {
    std::string best;
    std::size_t bestCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MINIMART_ASSETS_DIR "/scenes")) {
        if (entry.path().extension() != ".csb") continue;
        const std::string name = entry.path().filename().string();
        const std::size_t count = countNodes(*loadLayout(name));
        if (count > bestCount) {
            bestCount = count;
            best = name;
        }
    }
    return best;
}

void setUp() {
    setLogQuiet(true);
    engine::files().setResourceRoot(MINIMART_ASSETS_DIR);
    engine::files().clearSearchPaths();
    for (const char* path : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}) {
        engine::files().addSearchPath(path);
    }
}

void LoadLargestLayout(benchmark::State& state) {
    engine::Engine engine;  // a fresh one for each run
    setUp();
    const std::string file = largestLayout();
    // Textures stay cached as in a scene's life; the first load pays for decoding them.
    for (auto _ : state) {
        auto root = loadLayout(file);
        auto timeline = loadTimeline(file);
        benchmark::DoNotOptimize(root.get());
        benchmark::DoNotOptimize(timeline.get());
    }
    state.SetLabel(file);
}
BENCHMARK(LoadLargestLayout)->Unit(benchmark::kMicrosecond);

void LoadLargestLayoutColdTextures(benchmark::State& state) {
    engine::Engine engine;  // a fresh one for each run
    setUp();
    const std::string file = largestLayout();
    // As a scene's set-up does it: the texture cache emptied first, so every picture is decoded.
    for (auto _ : state) {
        engine::textures().removeAll();
        auto root = loadLayout(file);
        auto timeline = loadTimeline(file);
        benchmark::DoNotOptimize(root.get());
    }
    state.SetLabel(file);
}
BENCHMARK(LoadLargestLayoutColdTextures)->Unit(benchmark::kMillisecond);

void PlayLargestTimeline(benchmark::State& state) {
    engine::Engine engine;  // a fresh one for each run
    setUp();
    const std::string file = largestLayout();
    auto root = loadLayout(file);
    Timeline* timeline = runTimeline(*root, loadTimeline(file));
    root->onEnter();
    if (timeline && !timeline->data().animations.empty()) {
        timeline->play(timeline->data().animations.back().name, true);
    }
    for (auto _ : state) engine::director().frame(1.0 / 30);
    root->onExit();
    state.SetLabel(file);
}
BENCHMARK(PlayLargestTimeline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
