#include "engine/runner/runner.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/audio/audio_engine.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/graph/scene.h"
#include "engine/graph/scene_registry.h"
#include "engine/platform/files.h"
#include "engine/platform/java_bridge.h"
#include "engine/platform/kv_store.h"
#include "engine/platform/url_opener.h"
#include "engine/render/sdl_renderer.h"
#include "engine/runner/desktop_run.h"
#include "engine/runner/headless_run.h"
#include "engine/runner/options.h"
#include "engine/runner/script.h"

namespace engine {

namespace {

constexpr const char* kStoreFile = "store.sqlite";

void fail(const std::string& message) {
    std::fprintf(stderr, "minimart: %s\n", message.c_str());
}

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

int finish(const Outcome& outcome) {
    engine::trace().emit("exit", {{"status", outcome.status}, {"reason", outcome.reason}});
    engine::trace().close();
    return outcome.status;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int runMain(int argc, char** argv, const RunnerHooks& hooks) {
    auto parsed = parseOptions(argc, argv);
    if (auto* err = std::get_if<ParseError>(&parsed)) {
        fail(err->message + " (see --help)");
        return 2;
    }
    Options options = std::get<Options>(parsed);
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    const bool headless = options.headless || !options.scriptFile.empty();
    if (!headless && !hasDisplay()) {
        fail(
            "there is no display to open the game window on; use --headless (with --script) to run "
            "without one");
        return 2;
    }
    if (!options.traceFile.empty() && !engine::trace().open(options.traceFile)) {
        fail("--trace: cannot write '" + options.traceFile + "'");
        return 2;
    }

    Script script;
    if (!options.scriptFile.empty()) {
        auto text = readFile(options.scriptFile);
        if (!text) {
            fail("--script: cannot read '" + options.scriptFile + "'");
            return finish({2, "error"});
        }
        auto parsedScript = parseScript(*text, options.scriptFile);
        if (auto* err = std::get_if<ParseError>(&parsedScript)) {
            fail(err->message);
            return finish({2, "error"});
        }
        script = std::move(std::get<Script>(parsedScript));
    }
    if (!options.startScene.empty() && !engine::sceneRegistry().has(options.startScene)) {
        fail("--start: no scene '" + options.startScene + "'");
        return finish({2, "error"});
    }

    // Services, before the game's first line runs.
    engine::files().setResourceRoot(options.assetsDir.empty() ? MINIMART_ASSETS_DIR
                                                              : options.assetsDir);
    const std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    engine::files().setWritableDir(dataDir);
    engine::store().open(engine::files().writableDir() + kStoreFile);
    Random::seed(options.seedGiven || headless
                     ? options.seed
                     : static_cast<std::uint32_t>(
                           std::chrono::system_clock::now().time_since_epoch().count()));
    engine::urlOpener().setHeadless(headless);
    if (headless) {
        engine::audio().openHeadless();
    } else {
        engine::audio().openDevice();
    }
    std::string classPath = options.javaClassPath;
    if (classPath.empty()) classPath = javaClassPathFromEnvironment();
    if (!classPath.empty()) engine::javaBridge().start({.classPath = classPath});
    for (const auto& [key, value] : options.sets) engine::store().setFromText(key, value);

    if (hooks.applyOptions) hooks.applyOptions(options);
    if (hooks.nativeStart) hooks.nativeStart();
    Application* app = Application::instance();
    if (!app) {
        fail("the game made no application object");
        return finish({2, "error"});
    }
    app->initContextAttributes();

    SDL_Window* window = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    if (headless) {
        renderer = SdlRenderer::offscreen();
        engine::director().setRenderer(renderer.get(), false);
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            fail(std::string("cannot open a window: ") + SDL_GetError() + "; use --headless");
            return finish({2, "error"});
        }
        const ContextAttributes& attrs = Application::contextAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.red);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.green);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blue);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alpha);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencil);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, attrs.multisamplingCount > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attrs.multisamplingCount);
        window = SDL_CreateWindow("Minimart", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960,
                                  640, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) {
            fail(std::string("cannot open a window: ") + SDL_GetError() + "; use --headless");
            return finish({2, "error"});
        }
        renderer = SdlRenderer::forWindow(window);
        engine::director().setRenderer(renderer.get(), true);
    }

    app->didFinishLaunching();
    if (View* view = engine::director().view(); view && window) {
        SDL_SetWindowTitle(window, ("Minimart (" + view->name + ")").c_str());
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        view->frameSize = {static_cast<float>(w), static_cast<float>(h)};
    }
    if (!options.startScene.empty()) {
        // Entered as the game's own switches enter a scene: the leaving steps of the one it
        // replaces first, so that no listener of the title screen outlives it; then the build.
        if (hooks.leaveScene) hooks.leaveScene();
        auto scene = engine::sceneRegistry().create(options.startScene);
        if (scene) {
            engine::director().replaceSceneNow(std::move(scene));
        } else {
            log("--start: the set-up of %s failed", options.startScene.c_str());
        }
    }

    Outcome outcome;
    if (headless) {
        outcome = runHeadless(options, std::move(script));
    } else {
        outcome = runDesktop(window);
    }
    const int status = finish(outcome);
    engine::director().setRenderer(nullptr, false);
    engine::director().reset();
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
    engine::audio().close();
    engine::store().close();
    return status;
}

}  // namespace engine
