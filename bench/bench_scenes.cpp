// Every scene of the game, one at a time, in a fresh engine after the real launch:
//  - SceneSetup/cold: the scene's createScene with an empty texture cache (files in the OS cache);
//  - SceneSetup/warm: the same with the cache holding its pictures from a set-up before;
//  - SceneUpdate: one 1/30 s frame of the running scene, nothing drawn (a headless frame);
//  - SceneDraw: one frame of its draw list through SdlRenderer, off-screen (what a headless
//    `shot` draws) and in a window (hardware, or llvmpipe under Xvfb), by turns with the same
//    sprites drawn raw: the calls the renderer made recorded once and drawn straight through
//    SDL2's render API as a hand-written game would, with the transforms worked out each frame.
//    The two pictures are read back and compared first: the benchmark fails when they differ.
//  - SceneCapture: the cake's frame that takes a picture against the same frame without one.
// Goals: set-up under 50 ms (a tenth of the 0.5 s fade); render at most 1.2 x raw; a capture adds
// at most 8 ms to its frame.
// Counters: textures_MB is what the cache's decoded pixels take once the scene is set up (before
// any frame is drawn), drawn_MB once a frame has been drawn.
//   ./build/release-tests/bench_scenes            (xvfb-run -a for the window variant)
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "bench/bench_window.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/letterbox.h"
#include "engine/core/log.h"
#include "engine/graph/scene.h"
#include "engine/graph/scene_registry.h"
#include "engine/platform/files.h"
#include "engine/platform/kv_store.h"
#include "engine/render/screen_capture.h"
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

// A frame of the recorded calls through SDL2 alone, as a hand-written game would draw them, the
// same picture as SdlRenderer's: the letterbox and its clip, upright pictures on SDL's software
// renderer by a plain copy (flipped when mirrored), everything else by triangles, split apart on
// the software renderer where a quarter turn would have SDL take them for a copy.
void rawFrame(SDL_Renderer* r, const Recorder& rec, bool software) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    const engine::Rect shown =
        engine::letterbox({static_cast<float>(w), static_cast<float>(h)}, {960, 640});
    const float sx = shown.size.width / 960.0f, sy = shown.size.height / 640.0f;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderSetClipRect(r, nullptr);
    SDL_RenderClear(r);
    const int cx = static_cast<int>(std::lround(shown.origin.x));
    const int cy = static_cast<int>(std::lround(shown.origin.y));
    const SDL_Rect clip{cx, cy, static_cast<int>(std::lround(shown.maxX())) - cx,
                        static_cast<int>(std::lround(shown.maxY())) - cy};
    SDL_RenderSetClipRect(r, &clip);
    std::size_t nextImage = 0, nextQuads = 0;
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    // Design units (y up) to output pixels (y down) through the letterbox.
    const engine::Affine toOutput{
        sx, 0, 0, -sy, shown.origin.x, shown.origin.y + shown.size.height};
    const auto toScreen = [&](const engine::Affine& m, engine::Vec2 p, float u, float t,
                              SDL_Color c) {
        const engine::Vec2 q = m.apply(p);
        return SDL_Vertex{{q.x, q.y}, c, {u, t}};
    };
    const auto addQuad = [&](const SDL_Vertex(&q)[4]) {
        const int base = static_cast<int>(v.size());
        v.insert(v.end(), q, q + 4);
        const float ux = q[1].position.x - q[0].position.x;
        const float uy = q[1].position.y - q[0].position.y;
        if (software && std::abs(ux) < std::abs(uy)) {
            v.push_back(q[0]);
            v.push_back(q[2]);
            for (int i : {0, 1, 2, 4, 5, 3}) idx.push_back(base + i);
        } else {
            for (int i : {0, 1, 2, 0, 2, 3}) idx.push_back(base + i);
        }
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
            const engine::Affine m = toOutput * im.world;
            const SDL_Vertex q[4] = {toScreen(m, {d.minX(), d.minY()}, u0, vb, c),
                                     toScreen(m, {d.maxX(), d.minY()}, u1, vb, c),
                                     toScreen(m, {d.maxX(), d.maxY()}, u1, vt, c),
                                     toScreen(m, {d.minX(), d.maxY()}, u0, vt, c)};
            const SDL_FPoint a = q[0].position, b = q[1].position, e = q[3].position;
            const bool upright =
                software && std::abs(b.y - a.y) <= 0.01f && std::abs(e.x - a.x) <= 0.01f;
            if (upright) {
                const SDL_FRect dst{std::min(a.x, b.x), std::min(a.y, e.y), std::abs(b.x - a.x),
                                    std::abs(e.y - a.y)};
                const SDL_Rect from{static_cast<int>(std::lround(im.src.minX())),
                                    static_cast<int>(std::lround(im.src.minY())),
                                    static_cast<int>(std::lround(im.src.size.width)),
                                    static_cast<int>(std::lround(im.src.size.height))};
                if (from.w <= 0 || from.h <= 0) continue;
                int flip = SDL_FLIP_NONE;
                if (b.x < a.x) flip |= SDL_FLIP_HORIZONTAL;
                if (e.y > a.y) flip |= SDL_FLIP_VERTICAL;
                SDL_SetTextureAlphaMod(tex, c.a);
                SDL_RenderCopyExF(r, tex, &from, &dst, 0, nullptr,
                                  static_cast<SDL_RendererFlip>(flip));
                SDL_SetTextureAlphaMod(tex, 255);
            } else {
                v.clear();
                idx.clear();
                addQuad(q);
                SDL_RenderGeometry(r, tex, v.data(), static_cast<int>(v.size()), idx.data(),
                                   static_cast<int>(idx.size()));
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
            const engine::Affine m = toOutput * qs.world;
            for (const auto& q : qs.quads) {
                const SDL_Color c{channel(q.color.r), channel(q.color.g), channel(q.color.b),
                                  channel(q.color.a)};
                if (c.a == 0) continue;
                const SDL_Vertex corners[4] = {
                    toScreen(m, q.corners[0], 0, 1, c), toScreen(m, q.corners[1], 1, 1, c),
                    toScreen(m, q.corners[2], 1, 0, c), toScreen(m, q.corners[3], 0, 0, c)};
                addQuad(corners);
            }
            if (v.empty()) continue;
            SDL_RenderGeometry(r, tex, v.data(), static_cast<int>(v.size()), idx.data(),
                               static_cast<int>(idx.size()));
        }
    }
}

// The window the window variants draw into, opened once for the program.
engine::OpenedWindow g_window;

// Set when a raw draw showed another picture than the engine's: the program then fails.
bool g_pictureDiffers = false;

// How many pixels two frames differ in (all of them when their sizes differ).
std::size_t differingPixels(const engine::Surface& a, const engine::Surface& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return static_cast<std::size_t>(std::max(a.width() * a.height(), b.width() * b.height()));
    std::size_t n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) == b.pixel(x, y) ? 0 : 1;
    return n;
}

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

// `name` drawn through the scene graph and raw by turns, off-screen or in the window; first the
// two frames are read back and must be the same picture, or the benchmark fails. Counters,
// medians in ms: graph, raw, and ratio (graph / raw; goal: at most 1.2).
void SceneDraw(benchmark::State& state, const char* name, bool window) {
    if (window && !g_window.renderer) return state.SkipWithError(g_window.problem.c_str());
    Launched game;
    engine::Scene* scene = game.run(name);
    auto offscreen = window ? nullptr : engine::SdlRenderer::offscreen();
    engine::SdlRenderer& renderer = window ? *g_window.renderer : *offscreen;
    SDL_Renderer* sdl = renderer.sdlRenderer();
    const bool software = renderer.isSoftware();
    Recorder recorded;
    engine::drawTree(recorded, *scene);
    std::vector<engine::DrawItem> items;
    const auto finishRaw = [&] {
        if (window)
            SDL_RenderPresent(sdl);
        else
            SDL_RenderFlush(sdl);
    };
    // Uploads every texture, for both ways alike, and compares what each draws.
    renderer.beginFrame();
    engine::drawTree(renderer, *scene, items);
    const engine::Surface graphPicture = renderer.readPixels();
    renderer.endFrame();
    rawFrame(sdl, recorded, software);
    const engine::Surface rawPicture = renderer.readPixels();
    finishRaw();
    if (const std::size_t n = differingPixels(graphPicture, rawPicture); n > 0) {
        const std::string why =
            "the raw draw shows another picture than the engine's: " + std::to_string(n) +
            " pixels differ";
        engine::Texture::releaseGpuCopies(sdl);
        g_pictureDiffers = true;
        return state.SkipWithError(why.c_str());
    }
    std::vector<double> graph, raw;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        renderer.beginFrame();
        engine::drawTree(renderer, *scene, items);
        renderer.endFrame();
        graph.push_back(msSince(start));
        start = std::chrono::steady_clock::now();
        rawFrame(sdl, recorded, software);
        finishRaw();
        raw.push_back(msSince(start));
    }
    state.counters["graph"] = medianOf(graph);
    state.counters["raw"] = medianOf(raw);
    state.counters["ratio"] = medianOf(graph) / medianOf(raw);
    state.counters["drawn_MB"] = megabytes(engine::textures().pixelBytes());
    state.counters["draws"] = static_cast<double>(recorded.isImage.size());
    engine::Texture::releaseGpuCopies(sdl);  // before this engine's textures go
}

// The camera: a frame of the scene that takes a picture (drawn, its pixels read and handed to the
// capture's worker) against the same frame without one, by turns, every picture already uploaded
// (as in a window, where every frame is drawn). Counters, medians in ms: frame, capture_frame,
// added (goal: at most 8), and written: how long the next frame's runCompletions then waits for
// the worker to encode and write the file (0 when a frame's time was enough).
void SceneCapture(benchmark::State& state, const char* name) {
    Launched game;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("minimart_bench_capture_" + std::to_string(::getpid()));
    engine::files().setWritableDir(dir.string());
    engine::Scene* scene = game.run(name);
    auto renderer = engine::SdlRenderer::offscreen();
    const auto ms = [](auto from) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
            .count();
    };
    std::vector<engine::DrawItem> items;
    const auto frame = [&](bool capture) {
        renderer->beginFrame();
        engine::drawTree(*renderer, *scene, items);
        if (capture) engine::capture().captureFrame(renderer->readPixels());
        renderer->endFrame();
    };
    frame(false);  // uploads every picture
    std::vector<double> plain, captured, written;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        frame(false);
        plain.push_back(ms(start));
        engine::capture().request("bench-capture.png", {});
        start = std::chrono::steady_clock::now();
        frame(true);
        captured.push_back(ms(start));
        start = std::chrono::steady_clock::now();
        engine::capture().runCompletions();
        written.push_back(ms(start));
    }
    state.counters["frame"] = medianOf(plain);
    state.counters["capture_frame"] = medianOf(captured);
    state.counters["added"] = medianOf(captured) - medianOf(plain);
    state.counters["written"] = medianOf(written);
    engine::Texture::releaseGpuCopies(renderer->sdlRenderer());
    std::filesystem::remove_all(dir);
}

void registerAll() {
    benchmark::RegisterBenchmark("SceneCapture/GamePlaySceneCakeMaking", SceneCapture,
                                 "GamePlaySceneCakeMaking")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(40);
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
            benchmark::RegisterBenchmark(("SceneDraw/" + where + n).c_str(), SceneDraw, name,
                                         window)
                ->Unit(benchmark::kMillisecond);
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
    if (g_pictureDiffers) std::printf("FAILED: a raw draw showed another picture\n");
    return g_pictureDiffers ? 1 : 0;
}
