// Every scene of the game, one at a time, in a fresh engine after the real launch:
//  - SceneSetup/cold: the scene's createScene with an empty texture cache (files in the OS cache);
//  - SceneSetup/warm: the same with the cache holding its pictures from a set-up before;
//  - SceneUpdate: one 1/30 s frame of the running scene, nothing drawn (a headless frame);
//  - SceneRender: one frame of its draw list through SdlRenderer, off-screen (what a headless
//    `shot` draws) and in a window (hardware, or llvmpipe under Xvfb);
//  - SceneRaw: the same sprites, the calls the renderer made recorded once, drawn straight through
//    SDL2's render API as a hand-written game would, with the transforms worked out each frame;
//    SceneRawCopies (window only): the same with upright pictures copied instead of triangles.
// Goals: set-up under 50 ms (a tenth of the 0.5 s fade); render at most 1.2 x raw.
// Counters: textures_MB is what the cache's decoded pixels take once the scene is set up (before
// any frame is drawn), drawn_MB once a frame has been drawn.
//   ./build/release-tests/bench_scenes            (xvfb-run -a for the window variant)
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "bench/bench_window.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/graph/scene.h"
#include "engine/graph/scene_registry.h"
#include "engine/platform/kv_store.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/texture.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

namespace {

const char* const kScenes[] = {
    "MainMenu",
    "GamePlayScenceSelection",
    "GamePlayScenceSelectionSecond",
    "GamePlaySceneGroceryShopping",
    "GamePlaySceneVegnFruitsShopping",
    "GamePlaySceneCakeMaking",
    "GamePlaySceneCrockeryShopping",
    "GamePlaySceneCashierItems",
};

// The game as launched: the title screen running, every scene registered.
struct Launched {
    engine::Engine engine;
    Launched() {
        engine::setLogQuiet(true);
        engine::store().close();  // in-memory store: the benchmark measures scenes, not disk
        engine::audio().openHeadless();
        minimartNativeStart();
        registerScenes();
        engine::Application::instance()->didFinishLaunching();
    }
    // Runs `name` as the running scene, its entry done, and two seconds of it.
    engine::Scene* run(const std::string& name) {
        engine::director().replaceScene(engine::sceneRegistry().create(name), 0);
        for (int i = 0; i < 60; ++i) engine::director().frame(1.0 / 30);
        return engine::director().runningScene();
    }
};

double megabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void SceneSetup(benchmark::State& state, const char* name, bool warm) {
    Launched game;
    engine::textures().removeAll();
    if (warm) engine::sceneRegistry().create(name);
    std::size_t pixels = 0;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            engine::textures().removeAll();
            state.ResumeTiming();
        }
        auto scene = engine::sceneRegistry().create(name);
        state.PauseTiming();
        if (!scene) return state.SkipWithError("the scene's set-up failed");
        pixels = engine::textures().pixelBytes();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["textures_MB"] = megabytes(pixels);
}

void SceneUpdate(benchmark::State& state, const char* name) {
    Launched game;
    game.run(name);
    for (auto _ : state) engine::director().frame(1.0 / 30);
}

// The calls a frame's draw list makes, kept to be drawn again without the scene graph.
class Recorder final : public engine::Renderer {
public:
    struct Image {
        const engine::Texture* texture;  // kept alive by the running scene
        engine::Rect src, dest;
        engine::Affine world;
        float opacity;
        engine::BlendMode blend;
    };
    struct Quads {
        const engine::Texture* texture;  // kept alive by the running scene
        std::vector<engine::Quad> quads;
        engine::Affine world;
        engine::BlendMode blend;
    };
    std::vector<Image> images;
    std::vector<Quads> quads;
    std::vector<bool> isImage;  // the order of both kinds

    void beginFrame() override {}
    void fillScreen(engine::Color) override {}
    engine::Surface readPixels() const override { return {}; }
    void endFrame() override {}
    void drawImage(const engine::Texture& texture, const engine::Rect& src,
                   const engine::Rect& dest, const engine::Affine& world, float opacity,
                   engine::BlendMode blend) override {
        if (opacity <= 0 || dest.size.width == 0 || dest.size.height == 0) return;
        images.push_back({&texture, src, dest, world, opacity, blend});
        isImage.push_back(true);
    }
    void drawQuads(const engine::Texture& texture, std::span<const engine::Quad> q,
                   const engine::Affine& world, engine::BlendMode blend) override {
        if (q.empty()) return;
        quads.push_back({&texture, {q.begin(), q.end()}, world, blend});
        isImage.push_back(false);
    }
};

Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// A frame of the recorded calls through SDL2 alone, with the primitives SdlRenderer uses: on SDL's
// software renderer upright pictures by a plain copy, turned ones and particles by triangles; on a
// hardware renderer everything by triangles (or, with `copyUpright`, upright pictures by a copy
// there too, which a hand-written game might do).
void rawFrame(SDL_Renderer* r, const Recorder& rec, bool present, bool copyUpright) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    const float sx = w / 960.0f, sy = h / 640.0f;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    std::size_t nextImage = 0, nextQuads = 0;
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    const auto toScreen = [&](const engine::Affine& m, engine::Vec2 p, float u, float t,
                              SDL_Color c) {
        const engine::Vec2 q = m.apply(p);
        return SDL_Vertex{{q.x * sx, (640 - q.y) * sy}, c, {u, t}};
    };
    for (const bool image : rec.isImage) {
        if (image) {
            const auto& im = rec.images[nextImage++];
            SDL_Texture* tex = im.texture->gpuTexture(r);
            if (!tex) continue;
            SDL_SetTextureBlendMode(tex, im.blend == engine::BlendMode::Additive
                                             ? SDL_BLENDMODE_ADD
                                             : SDL_BLENDMODE_BLEND);
            const engine::Size ts = im.texture->size();
            const float u0 = im.src.minX() / ts.width, u1 = im.src.maxX() / ts.width;
            const float vt = im.src.minY() / ts.height, vb = im.src.maxY() / ts.height;
            const SDL_Color c{255, 255, 255, channel(im.opacity)};
            const auto& d = im.dest;
            const SDL_Vertex q[4] = {toScreen(im.world, {d.minX(), d.minY()}, u0, vb, c),
                                     toScreen(im.world, {d.maxX(), d.minY()}, u1, vb, c),
                                     toScreen(im.world, {d.maxX(), d.maxY()}, u1, vt, c),
                                     toScreen(im.world, {d.minX(), d.maxY()}, u0, vt, c)};
            const bool upright = copyUpright &&
                                 std::abs(q[1].position.y - q[0].position.y) < 0.01f &&
                                 std::abs(q[3].position.x - q[0].position.x) < 0.01f;
            if (upright) {
                const SDL_FRect dst{std::min(q[0].position.x, q[1].position.x),
                                    std::min(q[0].position.y, q[3].position.y),
                                    std::abs(q[1].position.x - q[0].position.x),
                                    std::abs(q[3].position.y - q[0].position.y)};
                const SDL_Rect from{
                    static_cast<int>(im.src.minX()), static_cast<int>(im.src.minY()),
                    static_cast<int>(im.src.size.width), static_cast<int>(im.src.size.height)};
                SDL_SetTextureAlphaMod(tex, c.a);
                SDL_RenderCopyF(r, tex, &from, &dst);
                SDL_SetTextureAlphaMod(tex, 255);
            } else {
                static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
                SDL_RenderGeometry(r, tex, q, 4, kIdx, 6);
            }
        } else {
            const auto& qs = rec.quads[nextQuads++];
            SDL_Texture* tex = qs.texture->gpuTexture(r);
            if (!tex) continue;
            SDL_SetTextureBlendMode(tex, qs.blend == engine::BlendMode::Additive
                                             ? SDL_BLENDMODE_ADD
                                             : SDL_BLENDMODE_BLEND);
            v.clear();
            idx.clear();
            for (const auto& q : qs.quads) {
                const SDL_Color c{channel(q.color.r), channel(q.color.g), channel(q.color.b),
                                  channel(q.color.a)};
                const int base = static_cast<int>(v.size());
                v.push_back(toScreen(qs.world, q.corners[0], 0, 1, c));
                v.push_back(toScreen(qs.world, q.corners[1], 1, 1, c));
                v.push_back(toScreen(qs.world, q.corners[2], 1, 0, c));
                v.push_back(toScreen(qs.world, q.corners[3], 0, 0, c));
                for (int i : {0, 1, 2, 0, 2, 3}) idx.push_back(base + i);
            }
            SDL_RenderGeometry(r, tex, v.data(), static_cast<int>(v.size()), idx.data(),
                               static_cast<int>(idx.size()));
        }
    }
    if (present)
        SDL_RenderPresent(r);
    else
        SDL_RenderFlush(r);
}

// The window the window variants draw into, opened once for the program.
engine::OpenedWindow g_window;

enum class Way { graph, raw, rawCopies };

// Draws `name` through the scene graph or raw, off-screen or in the window.
void SceneDraw(benchmark::State& state, const char* name, bool window, Way way) {
    if (window && !g_window.renderer) return state.SkipWithError(g_window.problem.c_str());
    Launched game;
    engine::Scene* scene = game.run(name);
    auto offscreen = window ? nullptr : engine::SdlRenderer::offscreen();
    engine::SdlRenderer& renderer = window ? *g_window.renderer : *offscreen;
    Recorder recorded;
    engine::drawTree(recorded, *scene);
    std::vector<engine::DrawItem> items;
    const auto graphFrame = [&] {
        renderer.beginFrame();
        engine::drawTree(renderer, *scene, items);
        renderer.endFrame();
    };
    graphFrame();  // uploads every texture, for both ways alike
    for (auto _ : state) {
        if (way == Way::graph)
            graphFrame();
        else
            rawFrame(renderer.sdlRenderer(), recorded, window,
                     renderer.isSoftware() || way == Way::rawCopies);
    }
    state.counters["drawn_MB"] = megabytes(engine::textures().pixelBytes());
    state.counters["draws"] = static_cast<double>(recorded.isImage.size());
    engine::Texture::releaseGpuCopies(renderer.sdlRenderer());  // before this engine's textures go
}

void registerAll() {
    for (const char* name : kScenes) {
        const std::string n = name;
        benchmark::RegisterBenchmark(("SceneSetup/cold/" + n).c_str(), SceneSetup, name, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SceneSetup/warm/" + n).c_str(), SceneSetup, name, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SceneUpdate/" + n).c_str(), SceneUpdate, name)
            ->Unit(benchmark::kMicrosecond);
        for (const bool window : {false, true}) {
            const std::string where = window ? "window/" : "offscreen/";
            benchmark::RegisterBenchmark(("SceneRender/" + where + n).c_str(), SceneDraw, name,
                                         window, Way::graph)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("SceneRaw/" + where + n).c_str(), SceneDraw, name, window,
                                         Way::raw)
                ->Unit(benchmark::kMillisecond);
            if (window) {
                benchmark::RegisterBenchmark(("SceneRawCopies/" + where + n).c_str(), SceneDraw,
                                             name, window, Way::rawCopies)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_window = benchwindow::open("bench_scenes");
    if (!g_window.renderer) std::printf("window variant skipped: %s\n", g_window.problem.c_str());
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_window = {};
    SDL_Quit();
    return 0;
}
