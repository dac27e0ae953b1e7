// Cost of a frame of a particle system with 1,000 live particles (900 born a second, living about
// 2 s, capped at 1,000: always full, with deaths and births every frame): the advance alone, and
// the advance plus drawing the frame, off-screen (SDL's software renderer, what headless captures
// use) and in a window (hardware, or Mesa's llvmpipe under Xvfb: `xvfb-run -a
// ./build/release-tests/bench_particles`). Without a display the window variant is skipped with a
// message.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "bench/bench_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/content/particle_system.h"
#include "engine/core/random.h"
#include "engine/graph/draw_list.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/texture.h"
#include "engine/system/engine.h"

namespace {

constexpr double kDt = 1.0 / 60;

// A 32 x 32 soft white disc: blending does real work at the edges.
std::shared_ptr<engine::Texture> makeDisc() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float d = std::hypot(x - 15.5f, y - 15.5f) / 16;
            const auto a = static_cast<Uint32>(255 * std::clamp(1.5f - 1.5f * d, 0.0f, 1.0f));
            static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] = (a << 24) | 0xFFFFFF;
        }
    return engine::Texture::fromSurface(engine::SurfaceHandle{s}, "disc");
}

// A fountain over the whole screen, with every variance in use so each birth does full work.
engine::ParticleConfig fountain() {
    engine::ParticleConfig c;
    c.emissionRate = 900;
    c.maxParticles = 1000;
    c.life = 2, c.lifeVariance = 0.3f;
    c.angle = 90, c.angleVariance = 60;
    c.speed = 300, c.speedVariance = 100;
    c.gravity = {0, -250};
    c.positionVariance = {200, 20};
    c.startSize = 28, c.startSizeVariance = 8;
    c.endSize = 6, c.endSizeVariance = 2;
    c.startSpin = 0, c.startSpinVariance = 180;
    c.endSpin = 360, c.endSpinVariance = 180;
    c.startColor = {1, 0.6f, 0.2f, 1}, c.startColorVariance = {0, 0.2f, 0.2f, 0};
    c.endColor = {0.4f, 0.2f, 1, 0};
    c.blend = engine::BlendMode::Additive;
    return c;
}

// A scene holding one fountain at its steady state, and the renderer it is drawn with.
struct Bench {
    std::unique_ptr<engine::SdlRenderer> renderer;  // null: advance only
    std::unique_ptr<engine::Node> scene;
    std::vector<engine::DrawItem> items;  // the draw list, kept from frame to frame
    engine::ParticleSystem* system = nullptr;

    explicit Bench(std::unique_ptr<engine::SdlRenderer> r) : renderer(std::move(r)) {
        engine::Random::seed(1);
        scene = std::make_unique<engine::Node>();
        system = scene->addChild(std::make_unique<engine::ParticleSystem>(
            "fountain.plist", fountain(), makeDisc(), true));
        system->placeAt({480, 120});
        for (int i = 0; i < 240; ++i) system->advance(kDt);  // 4 s: full and balanced
        if (renderer) frame();                               // uploads the texture
    }

    void frame() {
        renderer->beginFrame();
        engine::drawTree(*renderer, *scene, items);
        renderer->endFrame();
    }
};

std::unique_ptr<Bench> g_plain;
std::unique_ptr<Bench> g_offscreen;
std::unique_ptr<Bench> g_window;
engine::WindowHandle g_sdlWindow;  // goes after the renderer in g_window
std::string g_windowSkip;

void report(benchmark::State& state, const Bench& b) {
    state.counters["particles"] = static_cast<double>(b.system->particleCount());
}

void BM_Advance(benchmark::State& state) {
    for (auto _ : state) g_plain->system->advance(kDt);
    report(state, *g_plain);
}
void BM_Offscreen_AdvanceAndRender(benchmark::State& state) {
    for (auto _ : state) {
        g_offscreen->system->advance(kDt);
        g_offscreen->frame();
    }
    report(state, *g_offscreen);
}
void BM_Window_AdvanceAndRender(benchmark::State& state) {
    if (!g_window) return state.SkipWithError(g_windowSkip.c_str());
    for (auto _ : state) {
        g_window->system->advance(kDt);
        g_window->frame();
    }
    report(state, *g_window);
}

BENCHMARK(BM_Advance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Offscreen_AdvanceAndRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Window_AdvanceAndRender)->Unit(benchmark::kMillisecond);

// Opens the window target, or says why not.
void openWindow() {
    engine::OpenedWindow opened = benchwindow::open("bench_particles");
    g_sdlWindow = std::move(opened.window);
    g_windowSkip = opened.problem;
    if (opened.renderer) g_window = std::make_unique<Bench>(std::move(opened.renderer));
}

}  // namespace

int main(int argc, char** argv) {
    engine::Engine engine;  // every benchmark of this program shares one
    g_plain = std::make_unique<Bench>(nullptr);
    g_offscreen = std::make_unique<Bench>(engine::SdlRenderer::offscreen());
    openWindow();
    if (!g_window) std::printf("window variant skipped: %s\n", g_windowSkip.c_str());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_window.reset();
    g_offscreen.reset();
    g_plain.reset();
    g_sdlWindow.reset();
    SDL_Quit();
    return 0;
}
