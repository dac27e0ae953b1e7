// Render cost of the scene graph: a frame of 200 rotated, scaled, translucent sprites drawn through
// Node/Sprite and SdlRenderer, beside the same 200 sprites drawn straight through
// SDL_RenderGeometry on the same SDL_Renderer. Two targets: the off-screen software renderer, and a
// window (hardware or Mesa's llvmpipe under Xvfb: `xvfb-run -a
// ./build/release-tests/bench_render`). Without a display the window variant is skipped with a
// message. Goal: the graph within 1.2 x the raw draw.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "bench/bench_window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/graph/draw_list.h"
#include "engine/graph/sprite.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/texture.h"
#include "engine/system/engine.h"

namespace {

constexpr int kSprites = 200;
constexpr float kPi = 3.14159265358979f;

// One sprite's placement, shared by both ways of drawing.
struct Placement {
    float x, y, scaleX, scaleY, rotation, opacity;
};

// A 64 x 64 soft disc: opaque centre, fading edge, so blending does real work.
std::shared_ptr<engine::Texture> makeDisc() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x - 31.5f, y - 31.5f) / 32;
            const auto a = static_cast<Uint32>(255 * std::clamp(1.5f - 1.5f * d, 0.0f, 1.0f));
            const Uint32 rgb =
                (static_cast<Uint32>(x * 4) << 16) | (static_cast<Uint32>(y * 4) << 8) | 0x80;
            static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] = (a << 24) | rgb;
        }
    return engine::Texture::fromSurface(engine::SurfaceHandle{s}, "disc");
}

std::vector<Placement> makePlacements() {
    std::vector<Placement> out;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < kSprites; ++i)
        out.push_back({40 + next() * 880, 40 + next() * 560, 0.5f + next(), 0.5f + next(),
                       next() * 360, 0.3f + 0.7f * next()});
    return out;
}

// Everything one target needs: its renderer, the graph, and the same sprites as plain data.
struct Bench {
    std::unique_ptr<engine::SdlRenderer> renderer;
    std::shared_ptr<engine::Texture> texture;
    std::unique_ptr<engine::Node> scene;
    std::vector<engine::DrawItem> items;  // the draw list, kept from frame to frame
    std::vector<Placement> placements;

    explicit Bench(std::unique_ptr<engine::SdlRenderer> r) : renderer(std::move(r)) {
        texture = makeDisc();
        placements = makePlacements();
        scene = std::make_unique<engine::Node>();
        // Two layers, as a game scene has, so the walk has some depth.
        auto* back = scene->addChild(std::make_unique<engine::Node>());
        auto* front = scene->addChild(std::make_unique<engine::Node>());
        for (int i = 0; i < kSprites; ++i) {
            const Placement& p = placements[i];
            auto* s = (i % 2 ? front : back)->addChild(std::make_unique<engine::Sprite>(texture));
            s->placeAt({p.x, p.y});
            s->setScale(p.scaleX, p.scaleY);
            s->setRotation(p.rotation);
            s->setOpacity(p.opacity);
        }
        graphFrame();  // uploads the texture and sets its filtering, for both ways alike
    }

    void graphFrame() {
        renderer->beginFrame();
        engine::drawTree(*renderer, *scene, items);
        renderer->endFrame();
    }

    // What a hand-written SDL2 game would do for the same frame.
    void rawFrame() {
        SDL_Renderer* r = renderer->sdlRenderer();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r, &w, &h);
        const float sx = w / 960.0f, sy = h / 640.0f;
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_Texture* tex = texture->gpuTexture(r);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
        static constexpr float kCorner[4][2] = {{-32, -32}, {32, -32}, {32, 32}, {-32, 32}};
        static constexpr float kUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (const Placement& p : placements) {
            const float rad = -p.rotation * kPi / 180;
            const float cs = std::cos(rad), sn = std::sin(rad);
            const SDL_Color c{255, 255, 255, static_cast<Uint8>(std::lround(p.opacity * 255))};
            SDL_Vertex v[4];
            for (int k = 0; k < 4; ++k) {
                const float lx = kCorner[k][0] * p.scaleX, ly = kCorner[k][1] * p.scaleY;
                const float x = p.x + cs * lx - sn * ly, y = p.y + sn * lx + cs * ly;
                v[k] = SDL_Vertex{{x * sx, (640 - y) * sy}, c, {kUv[k][0], kUv[k][1]}};
            }
            SDL_RenderGeometry(r, tex, v, 4, kIndices, 6);
        }
        if (renderer->isSoftware() && !window)
            SDL_RenderFlush(r);
        else
            SDL_RenderPresent(r);
    }

    bool window = false;
};

std::unique_ptr<Bench> g_offscreen;
std::unique_ptr<Bench> g_window;
engine::WindowHandle g_sdlWindow;  // goes after the renderer in g_window
std::string g_windowSkip;

void BM_Offscreen_Graph(benchmark::State& state) {
    for (auto _ : state) g_offscreen->graphFrame();
}
void BM_Offscreen_Raw(benchmark::State& state) {
    for (auto _ : state) g_offscreen->rawFrame();
}
void BM_Window_Graph(benchmark::State& state) {
    if (!g_window) return state.SkipWithError(g_windowSkip.c_str());
    for (auto _ : state) g_window->graphFrame();
}
void BM_Window_Raw(benchmark::State& state) {
    if (!g_window) return state.SkipWithError(g_windowSkip.c_str());
    for (auto _ : state) g_window->rawFrame();
}

BENCHMARK(BM_Offscreen_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Offscreen_Graph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Window_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Window_Graph)->Unit(benchmark::kMillisecond);

// Opens the window target, or says why not.
void openWindow() {
    engine::OpenedWindow opened = benchwindow::open("bench_render");
    g_sdlWindow = std::move(opened.window);
    g_windowSkip = opened.problem;
    if (opened.renderer) g_window = std::make_unique<Bench>(std::move(opened.renderer));
}

}  // namespace

int main(int argc, char** argv) {
    engine::Engine engine;  // every benchmark of this program shares one
    g_offscreen = std::make_unique<Bench>(engine::SdlRenderer::offscreen());
    openWindow();
    if (!g_window) std::printf("window variant skipped: %s\n", g_windowSkip.c_str());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_window.reset();
    g_offscreen.reset();
    g_sdlWindow.reset();
    SDL_Quit();
    return 0;
}
