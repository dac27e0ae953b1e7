/*
 * Takes the game from the command line to an exit status, headless or in an SDL window. runMain
 * reads the options, opens the trace, parses the script, starts the shared services, then the
 * game's hook and a renderer, and hands over to one of two loops. HeadlessRun plays script
 * commands on a clock that moves by a fixed step; DesktopRun turns SDL events into queued touches
 * and keys and paces its frames by the steady clock. Both drive the shared Director and give back
 * an Outcome, whose reason goes into the trace and whose status is returned.
 */
#include "engine/runner.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/application.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/java_bridge.h"
#include "engine/kv_store.h"
#include "engine/log.h"
#include "engine/options.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/scene_registry.h"
#include "engine/scheduler.h"
#include "engine/screen_capture.h"
#include "engine/script.h"
#include "engine/sdl_renderer.h"
#include "engine/trace.h"
#include "engine/url_opener.h"

namespace engine {

namespace {

// Seconds of game time in one headless frame. Script times become frame counts with it, so a wait
// of 2 s is 60 frames however long they take to compute.
constexpr double kHeadlessFrame = 1.0 / 30;
constexpr const char* kStoreFile = "store.sqlite";

// How a run ended: status is what runMain returns, 0 for a normal end and 2 for an error; reason
// goes into the exit event.
struct Outcome {
    int status = 0;
    std::string reason;
};

void fail(const std::string& message) { std::fprintf(stderr, "minimart: %s\n", message.c_str()); }

// ---- node paths for tap-node / drag-node ----

bool pathEndsWith(const Node& node, const std::vector<std::string>& parts) {
    // Compares from the last part upwards: for shop/shelf the node itself must be named shelf and
    // its parent shop. What lies above the first part is not looked at, so a path need not start
    // at the scene. An empty list matches any node.
    const Node* n = &node;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!n || n->name() != *it) return false;
        n = n->parent();
    }
    return true;
}

// Depth first, a node before its own children; with several matches the first in that order wins.
// The root is no candidate itself, though its name may match an earlier part of the path.
const Node* findPath(const Node& root, const std::vector<std::string>& parts) {
    for (const auto& child : root.children()) {
        if (pathEndsWith(*child, parts)) return child.get();
        if (const Node* found = findPath(*child, parts)) return found;
    }
    return nullptr;
}

// A trailing slash adds no part, but a leading or doubled one adds an empty part: shop/ gives one
// part, /shop gives two.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
    return parts;
}

// ---- the headless run: a script on the simulated clock ----

class HeadlessRun {
public:
    HeadlessRun(const Options& options, Script script)
        : options_(options), script_(std::move(script)) {}

    // An error, a quit, the end of the game or the time limit can come in the middle of a command,
    // so outcome_ is checked after each. With a time limit, frames go on after the script until
    // something sets it.
    Outcome run() {
        if (limitReached()) return {0, "seconds"};
        for (const ScriptCommand& command : script_.commands) {
            execute(command);
            if (outcome_) return *outcome_;
        }
        // A shot is taken when a frame renders, so one asked for by the last command needs this
        // extra frame.
        if (shotsPending_ > 0) frame();
        if (outcome_) return *outcome_;
        if (options_.seconds) {
            while (!outcome_) frame();
            return *outcome_;
        }
        return {0, "script"};
    }

private:
    Director& director() { return Director::shared(); }

    // The margin absorbs rounding: 1/30 has no exact binary form, so 30 added steps may come out a
    // hair under 1.0, and a limit of 1 s would then cost a 31st frame.
    bool limitReached() const {
        return options_.seconds && Director::shared().time() >= *options_.seconds - 1e-9;
    }

    // One frame of the simulated clock; false when the run has to stop.
    bool frame() {
        if (outcome_) return false;
        if (director().isAnimating()) {
            director().frame(kHeadlessFrame);
        } else {
            director().advanceClock(kHeadlessFrame);  // in the background the clock goes on
        }
        // The director is asked first: if the game ends on the very frame that reaches the limit,
        // its reason is reported.
        if (director().ended()) {
            outcome_ = Outcome{0, director().endReason()};
        } else if (limitReached()) {
            outcome_ = Outcome{0, "seconds"};
        }
        return !outcome_;
    }

    bool frames(long count) {
        for (long i = 0; i < count; ++i) {
            if (!frame()) return false;
        }
        return true;
    }

    void error(const ScriptCommand& c, const std::string& message) {
        fail(options_.scriptFile + ":" + std::to_string(c.line) + ": " +
             std::string(commandWord(c.kind)) + ": " + message);
        outcome_ = Outcome{2, "error"};
    }

    // Queues the event and then runs a frame, so each phase gets a frame of its own. A tap
    // therefore takes two frames, and its lift comes 1/30 s after the touch.
    void touch(TouchPhase phase, float x, float y, int id) {
        director().queueTouch(phase, id, {x, y});
        frame();
    }

    // Takes steps + 2 frames if nothing ends the run. From (0, 0) to (100, 0) in 4 steps the moves
    // go to x = 25, 50, 75 and 100, so the finger is already at the end point when it lifts. With
    // 0 steps the loop, and with it the division, is skipped.
    void drag(Vec2 from, Vec2 to, int steps) {
        touch(TouchPhase::began, from.x, from.y, 0);
        for (int i = 1; i <= steps && !outcome_; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(steps);
            const Vec2 p = from + (to - from) * f;
            touch(TouchPhase::moved, p.x, p.y, 0);
        }
        if (!outcome_) touch(TouchPhase::ended, to.x, to.y, 0);
    }

    // Looks the node up in the scene as it stands now. When there is none, error() has already set
    // outcome_ and the caller just leaves.
    std::optional<Vec2> nodeCentre(const ScriptCommand& c, const std::string& path) {
        const Scene* scene = director().runningScene();
        const Node* node = scene ? findPath(*scene, splitPath(path)) : nullptr;
        if (!node) {
            error(c, "no node matches '" + path + "' in the running scene");
            return std::nullopt;
        }
        return node->worldBoundingBox().center();
    }

    // Passes at once if the scene is already running and no transition is under way. Otherwise
    // c.seconds is a limit in simulated time: 2.5 s allows 75 frames.
    void waitReady(const ScriptCommand& c) {
        const Scene* scene = director().runningScene();
        if (scene && scene->className() == c.name && !director().inTransition()) return;
        bool ready = false;
        // The observer refers to variables of this call, so it has to be taken off again before
        // the function returns.
        director().setReadyObserver([&](const std::string& name) { ready = ready || name == c.name; });
        // Rounds up to whole frames: 0.51 s is 15.3 frames and gives 16. Taking off 1e-9 first
        // keeps a rounding error just above 15 from becoming 16 too.
        const long limit = static_cast<long>(std::ceil(c.seconds / kHeadlessFrame - 1e-9));
        for (long i = 0; i < limit && !ready && frame();) ++i;
        director().setReadyObserver(nullptr);
        if (!ready && !outcome_) {
            error(c, c.name + " was not ready within " + std::to_string(c.seconds) + " s");
        }
    }

    // Returns when no work is outstanding and no completion is waiting. The limit is in real time,
    // because the simulated clock stands still while answers are out and could never reach it.
    void waitNet(const ScriptCommand& c) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::duration<double>(c.seconds);
        auto& scheduler = Scheduler::shared();
        while (!outcome_) {
            // Tested before postedCount(): completions that are already in wait until the last
            // answer has come, so the network's speed does not decide on which simulated frame
            // they are handed over.
            if (scheduler.outstandingWork() > 0) {
                // The clock is held while answers are on their way.
                if (Clock::now() > deadline) {
                    error(c, "the network was not idle within " + std::to_string(c.seconds) + " s");
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else if (scheduler.postedCount() > 0) {
                frame();  // hands the completions over; they may issue new requests
            } else {
                return;
            }
        }
    }

    // Only books the picture. The callback writes the file after the next render, so commands that
    // run no frame can still change what it shows. It keeps its own copy of the path, as this call
    // has returned by then.
    void shot(const ScriptCommand& c) {
        const std::filesystem::path dir(options_.shotsDir);
        const std::filesystem::path file = dir / c.name;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        ++shotsPending_;
        director().afterNextRender([this, path = file.string()](SdlRenderer& renderer) {
            --shotsPending_;
            savePng(renderer.readPixels(), path);
        });
    }

    void execute(const ScriptCommand& c) {
        using K = ScriptCommand::Kind;
        switch (c.kind) {
            case K::wait:
                frames(static_cast<long>(std::ceil(c.seconds / kHeadlessFrame - 1e-9)));
                break;
            case K::ready: waitReady(c); break;
            case K::down: touch(TouchPhase::began, c.x, c.y, c.id); break;
            case K::move: touch(TouchPhase::moved, c.x, c.y, c.id); break;
            case K::up: touch(TouchPhase::ended, c.x, c.y, c.id); break;
            case K::cancel: touch(TouchPhase::cancelled, c.x, c.y, c.id); break;
            case K::tap:
                touch(TouchPhase::began, c.x, c.y, 0);
                if (!outcome_) touch(TouchPhase::ended, c.x, c.y, 0);
                break;
            case K::drag: drag({c.x, c.y}, {c.x2, c.y2}, c.frames); break;
            case K::tapNode:
                if (auto p = nodeCentre(c, c.name)) {
                    touch(TouchPhase::began, p->x, p->y, 0);
                    if (!outcome_) touch(TouchPhase::ended, p->x, p->y, 0);
                }
                break;
            case K::dragNode: {
                // Both ends are taken now, before anything moves.
                auto from = nodeCentre(c, c.name);
                if (!from) break;
                auto to = nodeCentre(c, c.toName);
                if (!to) break;
                drag(*from, *to, c.frames);
                break;
            }
            case K::key:
                director().queueKey(KeyCode::Back);
                frame();
                break;
            case K::set: KeyValueStore::shared().setFromText(c.name, c.value); break;
            case K::waitNet: waitNet(c); break;
            case K::shot: shot(c); break;
            // Traced before the call, so that whatever the game traces in reply stands after it.
            // No frame runs here, and simulated time does not move.
            case K::background:
                Trace::shared().emit("background");
                if (auto* app = Application::instance()) app->didEnterBackground();
                break;
            case K::foreground:
                Trace::shared().emit("foreground");
                if (auto* app = Application::instance()) app->willEnterForeground();
                break;
            // run() returns right after this, without the extra frame for a shot that is still
            // pending.
            case K::quit: outcome_ = Outcome{0, "quit"}; break;
        }
    }

    const Options& options_;
    Script script_;
    std::optional<Outcome> outcome_;
    int shotsPending_ = 0;
};

// ---- the desktop: a window in real time ----

class DesktopRun {
public:
    explicit DesktopRun(SDL_Window* window) : window_(window) {}

    // Events are polled before the frame, so input is queued in time for it. The director gets its
    // own interval as dt, not the time measured, so slow frames slow the game down instead of
    // making it jump.
    Outcome run() {
        auto& director = Director::shared();
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now();
        while (true) {
            if (auto out = pollEvents()) return *out;
            const double dt = director.animationInterval();
            if (director.isAnimating()) {
                director.frame(dt);
            } else {
                director.advanceClock(dt);
            }
            if (director.ended()) return {0, director.endReason()};
            // Counted from the planned time, not from now, so small sleeping errors do not add up.
            // With an interval of 1/60 s, a frame that took 5 ms leaves about 11.7 ms to sleep.
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt));
            const auto now = Clock::now();
            if (next > now) {
                std::this_thread::sleep_until(next);
            } else {
                next = now;  // fell behind (a breakpoint, a slow frame): do not catch up in a burst
            }
        }
    }

private:
    // Stores the size in window units, as SDL gives mouse positions, not in pixels; the two can
    // differ on a high-density display.
    void updateFrameSize() {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (View* view = Director::shared().view()) {
            view->frameSize = {static_cast<float>(w), static_cast<float>(h)};
        }
    }

    Vec2 mouse(int x, int y) {
        updateFrameSize();
        return Director::shared().frameToDesign({static_cast<float>(x), static_cast<float>(y)});
    }

    Vec2 finger(float nx, float ny) {
        const Size design = Director::shared().designSize();
        // SDL counts ny from the top, while design y runs upwards: ny = 0.25 on a design 640 high
        // becomes 480.
        return {nx * design.width, (1 - ny) * design.height};
    }

    int fingerId(SDL_FingerID id, bool add) {
        auto it = fingers_.find(id);
        if (it != fingers_.end()) return it->second;
        if (!add) return -1;
        // The mouse is finger 0; each touch-screen finger gets a number of its own.
        int next = 1;
        // One above the highest number in use. With 1 and 2 down, lifting 1 makes the next finger
        // 3; once all are lifted, counting starts at 1 again.
        for (const auto& [sdl, ours] : fingers_) next = std::max(next, ours + 1);
        fingers_[id] = next;
        return next;
    }

    std::optional<Outcome> pollEvents() {
        auto& director = Director::shared();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: return Outcome{0, "window"};
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                        Trace::shared().emit("background");
                        if (auto* app = Application::instance()) app->didEnterBackground();
                    } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                        Trace::shared().emit("foreground");
                        if (auto* app = Application::instance()) app->willEnterForeground();
                    } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        updateFrameSize();
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    // SDL also makes mouse events out of touches and marks them SDL_TOUCH_MOUSEID.
                    // Without this test one finger would arrive twice, as finger 0 and under its
                    // own number.
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                        mouseDown_ = true;
                        director.queueTouch(TouchPhase::began, 0, mouse(e.button.x, e.button.y));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which != SDL_TOUCH_MOUSEID && mouseDown_) {
                        director.queueTouch(TouchPhase::moved, 0, mouse(e.motion.x, e.motion.y));
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
                        mouseDown_) {
                        mouseDown_ = false;
                        director.queueTouch(TouchPhase::ended, 0, mouse(e.button.x, e.button.y));
                    }
                    break;
                case SDL_FINGERDOWN:
                    director.queueTouch(TouchPhase::began, fingerId(e.tfinger.fingerId, true),
                                        finger(e.tfinger.x, e.tfinger.y));
                    break;
                case SDL_FINGERMOTION:
                    if (int id = fingerId(e.tfinger.fingerId, false); id > 0) {
                        director.queueTouch(TouchPhase::moved, id, finger(e.tfinger.x, e.tfinger.y));
                    }
                    break;
                case SDL_FINGERUP:
                    if (int id = fingerId(e.tfinger.fingerId, false); id > 0) {
                        director.queueTouch(TouchPhase::ended, id, finger(e.tfinger.x, e.tfinger.y));
                        fingers_.erase(e.tfinger.fingerId);
                    }
                    break;
                case SDL_KEYUP:
                    // Escape and Backspace stand in for the Android Back key.
                    if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
                        e.key.keysym.sym == SDLK_AC_BACK) {
                        director.queueKey(KeyCode::Back);
                    }
                    break;
                default: break;
            }
        }
        return std::nullopt;
    }

    SDL_Window* window_;
    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;
};

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// Once the trace has been opened, runMain returns through here on failure as well, so that the
// trace gets its exit event.
int finish(const Outcome& outcome) {
    Trace::shared().emit("exit", {{"status", outcome.status}, {"reason", outcome.reason}});
    Trace::shared().close();
    return outcome.status;
}

// Nothing when the file cannot be opened; an empty file gives an empty string instead.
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
        fail("there is no display to open the game window on; use --headless (with --script) to run without one");
        return 2;
    }
    // Opened before the script is read, so that a script error still leaves an exit event behind.
    if (!options.traceFile.empty() && !Trace::shared().open(options.traceFile)) {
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
    if (!options.startScene.empty() && !SceneRegistry::shared().has(options.startScene)) {
        fail("--start: no scene '" + options.startScene + "'");
        return finish({2, "error"});
    }

    // Services, before the game's first line runs.
    Files::shared().setResourceRoot(options.assetsDir.empty() ? MINIMART_ASSETS_DIR : options.assetsDir);
    const std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    // Has to come before the store is opened, whose path is built from writableDir(). No separator
    // is put in there, so writableDir() must end in one.
    Files::shared().setWritableDir(dataDir);
    KeyValueStore::shared().open(Files::shared().writableDir() + kStoreFile);
    // A headless run takes options.seed even when none was given, so that it can be repeated; a
    // window run falls back on the clock.
    Random::seed(options.seedGiven || headless
                     ? options.seed
                     : static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    UrlOpener::shared().setHeadless(headless);
    if (headless) {
        AudioEngine::shared().openHeadless();
    } else {
        AudioEngine::shared().openDevice();
    }
    std::string classPath = options.javaClassPath;
    if (classPath.empty()) classPath = javaClassPathFromEnvironment();
    if (!classPath.empty()) JavaBridge::shared().start({.classPath = classPath});
    // Needs the open store, and comes before the hook so that the game starts with these values.
    for (const auto& [key, value] : options.sets) KeyValueStore::shared().setFromText(key, value);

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
        Director::shared().setRenderer(renderer.get(), false);
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            fail(std::string("cannot open a window: ") + SDL_GetError() + "; use --headless");
            return finish({2, "error"});
        }
        // SDL uses these attributes when it creates the window, so they are set before
        // SDL_CreateWindow and after the game's initContextAttributes().
        const ContextAttributes& attrs = Application::contextAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.red);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.green);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blue);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alpha);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencil);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, attrs.multisamplingCount > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attrs.multisamplingCount);
        window = SDL_CreateWindow("Minimart", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 640,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) {
            fail(std::string("cannot open a window: ") + SDL_GetError() + "; use --headless");
            return finish({2, "error"});
        }
        renderer = SdlRenderer::forWindow(window);
        Director::shared().setRenderer(renderer.get(), true);
    }

    app->didFinishLaunching();
    if (View* view = Director::shared().view(); view && window) {
        SDL_SetWindowTitle(window, ("Minimart (" + view->name + ")").c_str());
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        view->frameSize = {static_cast<float>(w), static_cast<float>(h)};
    }
    // Done after launching, so that it replaces the scene the game began with. If it cannot be
    // created, the run goes on without it.
    if (!options.startScene.empty()) {
        auto scene = SceneRegistry::shared().create(options.startScene);
        if (scene) {
            Director::shared().replaceSceneNow(std::move(scene));
        } else {
            log("--start: the set-up of %s failed", options.startScene.c_str());
        }
    }

    Outcome outcome;
    if (headless) {
        outcome = HeadlessRun(options, std::move(script)).run();
    } else {
        outcome = DesktopRun(window).run();
    }
    const int status = finish(outcome);
    // Users go before what they use: the director lets go of the renderer before it is destroyed,
    // and the renderer goes before its window. Audio and the store close last, so that they are
    // still open during reset().
    Director::shared().setRenderer(nullptr, false);
    Director::shared().reset();
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
    AudioEngine::shared().close();
    KeyValueStore::shared().close();
    return status;
}

}  // namespace engine
