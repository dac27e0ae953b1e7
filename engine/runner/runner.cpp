#include "engine/runner/runner.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/audio/audio_engine.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/text_escape.h"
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

// Ends the run: the exit line, then the trace closed. A trace that lost a line turns any end
// into status 2 with the reason on standard error, as a cut file must not pass for a good run.
int finish(Outcome outcome) {
    Trace& trace = engine::trace();
    if (trace.failed()) outcome = {2, "error"};
    trace.emit("exit", {{"status", outcome.status}, {"reason", outcome.reason}});
    trace.close();
    if (trace.failed()) {
        fail("--trace: cannot write " + trace.failure());
        return 2;
    }
    return outcome.status;
}

// Reads the script into `text`; returns what keeps it from being read, if anything.
std::optional<std::string> readScriptFile(const std::string& path, std::string& text) {
    std::error_code ec;
    // A folder opens as a stream on Linux and reads as nothing: it would run as an empty script.
    if (std::filesystem::is_directory(path, ec)) {
        return "--script: " + shownName(path) + " is a folder, not a script file";
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream whole;
    if (in) whole << in.rdbuf();
    if (!in || in.bad()) return "--script: cannot read " + shownName(path);
    text = whole.str();
    return std::nullopt;
}

std::string sceneList() {
    std::string list;
    for (const std::string& name : engine::sceneRegistry().names()) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list.empty() ? "(none)" : list;
}

// The first `ready` naming a scene the game does not have, as a message; it could only time out.
std::optional<std::string> unknownReadyScene(const Script& script, const std::string& fileName) {
    for (const ScriptCommand& c : script.commands) {
        if (c.kind != ScriptCommand::Kind::ready || engine::sceneRegistry().has(c.name)) continue;
        return fileName + ":" + std::to_string(c.line) + ": ready: no scene " + shownToken(c.name) +
               " (the scenes are: " + sceneList() + ")";
    }
    return std::nullopt;
}

// What is wrong with `root` as the game's resource folder, if anything.
std::optional<std::string> resourceRootProblem(const std::string& root, const char* marker) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return shownName(root) + " is not a folder";
    if (marker != nullptr && !std::filesystem::is_regular_file(root + "/" + marker, ec)) {
        return shownName(root) + " does not hold the game's assets (no " + marker + ")";
    }
    return std::nullopt;
}

}  // namespace

int runMain(int argc, char** argv, const RunnerHooks& hooks) {
    auto parsed = parseOptions(argc, argv);
    if (auto* err = std::get_if<ParseError>(&parsed)) {
        fail(err->message);
        fail("see --help for the options");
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
    // Every service from here to the end of the run; torn down in reverse when this returns.
    Engine engine(hooks.engine);
    if (hooks.registerScenes) hooks.registerScenes();
    if (!options.traceFile.empty() && !engine::trace().open(options.traceFile)) {
        fail("--trace: cannot write " + shownName(options.traceFile));
        return 2;
    }

    Script script;
    if (!options.scriptFile.empty()) {
        std::string text;
        if (auto problem = readScriptFile(options.scriptFile, text)) {
            fail(*problem);
            return finish({2, "error"});
        }
        auto parsedScript = parseScript(text, options.scriptFile);
        if (auto* err = std::get_if<ParseError>(&parsedScript)) {
            fail(err->message);
            return finish({2, "error"});
        }
        script = std::move(std::get<Script>(parsedScript));
        if (auto problem = unknownReadyScene(script, options.scriptFile)) {
            fail(*problem);
            return finish({2, "error"});
        }
    }
    if (!options.startScene.empty() && !engine::sceneRegistry().has(options.startScene)) {
        fail("--start: no scene " + shownToken(options.startScene) +
             " (the scenes are: " + sceneList() + ")");
        return finish({2, "error"});
    }
    const std::string resourceRoot =
        options.assetsDir.empty() ? std::string(MINIMART_ASSETS_DIR) : options.assetsDir;
    if (auto problem = resourceRootProblem(resourceRoot, hooks.resourceMarker)) {
        fail((options.assetsDir.empty() ? "the resource folder " : "--assets: ") + *problem);
        return finish({2, "error"});
    }

    // Services, before the game's first line runs.
    engine::files().setResourceRoot(resourceRoot);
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
        window = SDL_CreateWindow(engine.settings().windowTitle.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, 960, 640,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) {
            fail(std::string("cannot open a window: ") + SDL_GetError() + "; use --headless");
            return finish({2, "error"});
        }
        renderer = SdlRenderer::forWindow(window);
        engine::director().setRenderer(renderer.get(), true);
    }

    app->didFinishLaunching();
    if (View* view = engine::director().view(); view && window) {
        SDL_SetWindowTitle(window,
                           (engine.settings().windowTitle + " (" + view->name + ")").c_str());
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        view->frameSize = {static_cast<float>(w), static_cast<float>(h)};
    }
    if (!options.startScene.empty()) {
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
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
    engine::audio().close();
    engine::store().close();
    return status;
}

}  // namespace engine
