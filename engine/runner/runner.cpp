#include "engine/runner/runner.h"

#include <SDL.h>

#include <csignal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/audio/audio_engine.h"
#include "engine/content/layout_json.h"
#include "engine/content/particle_system.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/text_escape.h"
#include "engine/core/trace.h"
#include "engine/graph/scene.h"
#include "engine/graph/scene_registry.h"
#include "engine/platform/files.h"
#include "engine/platform/java_bridge.h"
#include "engine/platform/kv_store.h"
#include "engine/platform/temp_file.h"
#include "engine/platform/url_opener.h"
#include "engine/render/pixel_memory.h"
#include "engine/render/sdl_renderer.h"
#include "engine/runner/desktop_run.h"
#include "engine/runner/frame_checks.h"
#include "engine/runner/headless_run.h"
#include "engine/runner/monkey.h"
#include "engine/runner/options.h"
#include "engine/runner/script.h"
#include "engine/runner/window.h"
#include "engine/system/application.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#ifdef __EMSCRIPTEN__
#include "engine/runner/web_run.h"
#endif

namespace engine {

namespace {

// Appended to writableDir() without a separator, so that path has to end in one for the store to
// land inside the folder.
constexpr const char* kStoreFile = "store.sqlite";

void fail(const std::string& message) {
    printError(message);
}

// Ends the run: the exit line, then the trace closed. A trace that lost a line turns any end
// into status 2 with the reason on standard error, as a cut file must not pass for a good run.
int finish(Outcome outcome) {
    Trace& trace = engine::trace();
    // Checked here so that the exit line already carries status 2 when an earlier line was lost,
    // and again after close() because writing the exit line or closing the file can fail too. In
    // that second case only the returned status can tell.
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
    // With an error code, a path that does not exist gives false instead of an exception, and the
    // open below reports it.
    std::error_code ec;
    // A folder opens as a stream on Linux and reads as nothing: it would run as an empty script.
    if (std::filesystem::is_directory(path, ec)) {
        return "--script: " + shownName(path) + " is a folder, not a script file";
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream whole;
    if (in) whole << in.rdbuf();
    // The tests look at `in` and not at `whole`: an empty file inserts no characters, which sets
    // the fail bit on `whole` alone. An empty script is therefore read as empty text, not as an
    // error.
    if (!in || in.bad()) return "--script: cannot read " + shownName(path);
    text = whole.str();
    return std::nullopt;
}

std::string sceneList() {
    std::string list;
    for (const std::string& name : engine::sceneRegistry().names()) {
        list += (list.empty() ? "" : ", ") + name;
    }
    // Keeps the error messages readable when no scene is registered.
    return list.empty() ? "(none)" : list;
}

// The first `ready` naming a scene the game does not have, as a message; it could only time out.
std::optional<std::string> unknownReadyScene(const Script& script, const std::string& fileName) {
    for (const ScriptCommand& c : script.commands) {
        // Commands of other kinds and known scenes are passed over, so the message carries the
        // line of the first bad `ready`, as in `FILE:12: ready: no scene ...`.
        if (c.kind != ScriptCommand::Kind::ready || engine::sceneRegistry().has(c.name)) continue;
        return fileName + ":" + std::to_string(c.line) + ": ready: no scene " + shownToken(c.name) +
               " (the scenes are: " + sceneList() + ")";
    }
    return std::nullopt;
}

// What is wrong with `root` as the game's resource folder, if anything.
std::optional<std::string> resourceRootProblem(const std::string& root, const char* marker) {
    // The error code turns a missing or unreadable path into a plain false, so it ends in a
    // message and not in an exception.
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return shownName(root) + " is not a folder";
    if (marker != nullptr && !std::filesystem::is_regular_file(root + "/" + marker, ec)) {
        return shownName(root) + " does not hold the game's assets (no " + marker + ")";
    }
    return std::nullopt;
}

// The resource root without --assets: an installed copy's folder beside its own executable when
// there is one (wherever the install was unpacked or moved to), else the build's assets folder.
std::string defaultResourceRoot(const char* installedResources) {
    if (installedResources != nullptr && *installedResources != '\0') {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            const std::filesystem::path dir =
                (exe.parent_path() / installedResources).lexically_normal();
            if (std::filesystem::is_directory(dir, ec)) return dir.string();
        }
    }
    return MINIMART_ASSETS_DIR;
}

}  // namespace

std::optional<std::string> overwritesInput(const std::string& output, const std::string& storeFile,
                                           const std::string& scriptFile) {
    if (output.empty() || output == "-") return std::nullopt;
    if (Files::sameFile(output, storeFile)) {
        return shownName(output) + " is the key-value store " + shownName(storeFile) +
               "; it is not overwritten";
    }
    if (Files::sameFile(output, scriptFile)) {
        return shownName(output) + " is the script " + shownName(scriptFile) +
               "; it is not overwritten";
    }
    return std::nullopt;
}

int runMain(int argc, char** argv, const RunnerHooks& hooks) {
    // Before SDL makes anything: its large surfaces in memory that takes fewer page faults.
    usePixelMemoryInSdl();
    // A trace into a closed pipe (`--trace - | head`) is a write error like any other (status 2
    // with a message), not a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Every service from here to the end of the run; torn down in reverse when this returns.
    Engine engine(hooks.engine);
    // The layouts and particle documents the run has parsed, used again without parsing them again
    // (layout_json.h, particle_system.h). Not freed when the run ends: the process ends with it,
    // and taking the parsed layouts apart node by node was most of a millisecond of the whole
    // game's. A second run in the same process (the tests) starts from empty ones.
    struct KeptContent {
        layoutjson::DocumentCache documents;
        ParticleConfigCache particleConfigs;
    };
    static KeptContent* const kept = new KeptContent;  // never deleted, see above
    *kept = {};
    ServiceSlot<layoutjson::DocumentCache>::fill(&kept->documents);
    ServiceSlot<ParticleConfigCache>::fill(&kept->particleConfigs);
    const struct DocumentsGone {
        ~DocumentsGone() {
            ServiceSlot<ParticleConfigCache>::fill(nullptr);
            ServiceSlot<layoutjson::DocumentCache>::fill(nullptr);
        }
    } documentsGone;
    auto parsed = parseOptions(argc, argv);
    if (auto* err = std::get_if<ParseError>(&parsed)) {
        fail(err->message);
        fail("see --help for the options");
        return 2;
    }
    Options options = std::get<Options>(parsed);
    if (options.help) {
        std::fputs(usageText(engine.settings().name).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        const bool known = hooks.version != nullptr && *hooks.version != '\0';
        std::printf("%s %s\n", engine.settings().name.c_str(), known ? hooks.version : "unknown");
        return 0;
    }
    setLogVerbose(options.verbose);
    if (options.monkey > 0 && !options.scriptFile.empty()) {
        fail("--monkey: cannot be combined with --script (the monkey makes up its own input)");
        fail("see --help for the options");
        return 2;
    }
    const bool headless = options.headless || !options.scriptFile.empty() || options.monkey > 0;
    if (!headless && !hasDisplay()) {
        fail(
            "there is no display to open the game window on; use --headless (with --script) to run "
            "without one");
        return 2;
    }
    if (hooks.registerScenes) hooks.registerScenes();
    // An output must not overwrite what the run reads: the store or the script.
    const std::string storeFile =
        (options.dataDir.empty() ? engine::files().writableDir() : options.dataDir + "/") +
        kStoreFile;
    for (const auto& [option, output] :
         {std::pair<const char*, std::string>{"--trace", options.traceFile},
          {"--monkey-replay", options.monkey > 0 ? options.monkeyReplay : ""}}) {
        if (auto problem = overwritesInput(output, storeFile, options.scriptFile)) {
            fail(std::string(option) + ": " + *problem);
            return 2;
        }
    }
    if (!options.traceFile.empty() && !engine::trace().open(options.traceFile)) {
        fail("--trace: cannot write " +
             (engine::trace().failed() ? engine::trace().failure() : shownName(options.traceFile)));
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
    const std::string resourceRoot = options.assetsDir.empty()
                                         ? defaultResourceRoot(hooks.installedResources)
                                         : options.assetsDir;
    if (auto problem = resourceRootProblem(resourceRoot, hooks.resourceMarker)) {
        fail((options.assetsDir.empty() ? "the resource folder " : "--assets: ") + *problem);
        return finish({2, "error"});
    }

    // Services, before the game's first line runs.
    engine::files().setResourceRoot(resourceRoot);
    engine::files().setWritableDir(options.dataDir.empty() ? engine::files().writableDir()
                                                           : options.dataDir);
    // What killed runs left of their downloads and captures, before anything new is written.
    if (const int swept = sweepStaleTemps(engine::files().writableDir())) {
        log("removed %d part files that earlier runs left in %s", swept,
            engine::files().writableDir().c_str());
    }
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

    OpenedWindow opened;
    std::unique_ptr<SdlRenderer> offscreen;
    if (headless) {
        offscreen = SdlRenderer::offscreen();
        engine::director().setRenderer(offscreen.get(), false);
    } else {
        opened = openWindow({.title = engine.settings().windowTitle,
                             .resizable = true,
                             .context = &Application::contextAttributes()});
        if (!opened.renderer) {
            fail(opened.problem + "; use --headless");
            return finish({2, "error"});
        }
        engine::director().setRenderer(opened.renderer.get(), true);
    }
    SDL_Window* window = opened.window.get();

    app->didFinishLaunching();
    if (View* view = engine::director().view(); view && window) {
        SDL_SetWindowTitle(window, engine.settings().windowTitle.c_str());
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
    if (options.monkey > 0) {
        outcome = runMonkey(options, {.avoid = hooks.monkeyAvoid, .check = hooks.checkFrame});
    } else if (headless) {
        ScriptPlayer::FrameCheck check;
        if (options.invariants) {
            check = [checks = FrameChecks(hooks.checkFrame)](bool background) mutable {
                return checks.check(background);
            };
        }
        outcome = runHeadless(options, std::move(script), std::move(check));
    } else {
#ifdef __EMSCRIPTEN__
        runWeb(window);  // the browser owns the loop from here: does not return
#else
        outcome = runDesktop(window);
#endif
    }
    // Writes a lock held back get their last chance while the trace can still show them.
    engine::store().finishWaiting();
    const int status = finish(outcome);
    engine::director().setRenderer(nullptr, false);
    engine::audio().close();
    engine::store().close();
    return status;
}

}  // namespace engine
