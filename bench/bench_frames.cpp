// Simulated frames per second of the headless loop without rendering: the launched game's first
// scene plus 200 sprites that keep moving, scaling and calling back, as a busy scene would.
// Goal: at least 30,000 frames a second (1,000 times real time at 30 frames a second).
//   ./build/release-tests/bench_frames
#include <benchmark/benchmark.h>

#include "app/app_delegate.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/graph/actions.h"
#include "engine/graph/scene.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

using namespace engine;

static void HeadlessFrames(benchmark::State& state) {
    engine::Engine engine;  // a fresh one for each run
    setLogQuiet(true);
    engine::store().close();  // in-memory store: the benchmark measures frames, not disk
    engine::audio().openHeadless();
    minimartNativeStart();
    Application::instance()->didFinishLaunching();
    Node* layer = engine::director().runningScene()->children().front().get();
    int callbacks = 0;
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
        auto* node = layer->addChild(std::make_unique<Node>(), i % 7);
        node->setContentSize({40, 40});
        node->placeAt({static_cast<float>(i * 4 % 960), static_cast<float>(i * 3 % 640)});
        node->run(repeatForever(sequence(easeCubicInOut(moveBy(0.4f, {10, -5})),
                                         scaleTo(0.2f, 1.2f), call([&callbacks] { ++callbacks; }),
                                         moveBy(0.4f, {-10, 5}), scaleTo(0.2f, 1.0f))));
    }
    for (auto _ : state) engine::director().frame(1.0 / 30);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 30.0, benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(callbacks);
}
BENCHMARK(HeadlessFrames)->Arg(0)->Arg(200);

BENCHMARK_MAIN();
