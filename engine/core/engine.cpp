/*
 * Builds the engine's services, tears them down and routes the free accessor functions to them. A
 * single file-level pointer links the two halves: the constructor sets it, each accessor goes
 * through theEngine(), which checks it, and the destructor clears it at the end. The check covers
 * only the engine, not the single service, so code that runs during construction or teardown may
 * use just the services that exist at that moment.
 */
#include "engine/core/engine.h"

#include <cstdio>
#include <cstdlib>

#include "engine/audio/audio_engine.h"
#include "engine/content/texture.h"
#include "engine/core/director.h"
#include "engine/core/trace.h"
#include "engine/graph/action.h"
#include "engine/graph/scene.h"
#include "engine/graph/scene_registry.h"
#include "engine/graph/scheduler.h"
#include "engine/input/event_dispatcher.h"
#include "engine/net/downloader.h"
#include "engine/net/http_client.h"
#include "engine/platform/files.h"
#include "engine/platform/java_bridge.h"
#include "engine/platform/kv_store.h"
#include "engine/platform/url_opener.h"
#include "engine/render/screen_capture.h"

namespace engine {

namespace {
Engine* g_current = nullptr;

// Aborts in every build, unlike assert(), which NDEBUG removes.
[[noreturn]] void mistake(const char* what) {
    std::fprintf(stderr, "engine: %s\n", what);
    std::abort();
}
}  // namespace

Engine::Engine(EngineSettings settings) : settings_(std::move(settings)) {
    if (g_current) mistake("a second engine was made while one is alive");
    // Set before the first service is made, so a service's constructor can already reach those
    // built above it, but not itself or those below.
    g_current = this;
    trace_ = std::make_unique<Trace>();
    files_ = std::make_unique<Files>(settings_.name);
    store_ = std::make_unique<KeyValueStore>();
    audio_ = std::make_unique<AudioEngine>();
    textures_ = std::make_unique<TextureCache>();
    events_ = std::make_unique<EventDispatcher>();
    actions_ = std::make_unique<ActionManager>();
    scheduler_ = std::make_unique<Scheduler>();
    capture_ = std::make_unique<ScreenCapture>();
    // Both network services take a reference to the scheduler, which therefore has to be built
    // before them and outlive them.
    http_ = std::make_unique<HttpClient>(*scheduler_);
    downloader_ = std::make_unique<Downloader>(*scheduler_);
    urlOpener_ = std::make_unique<UrlOpener>();
    javaBridge_ = std::make_unique<JavaBridge>(settings_.javaActivityClass);
    sceneRegistry_ = std::make_unique<SceneRegistry>();
    director_ = std::make_unique<Director>();
}

Engine::~Engine() {
    // The scenes (and with them every node) go first, while every service they reach, the
    // director included, is still there; then the services in the reverse of the order above.
    director_->shutdown();
    // unique_ptr::reset() clears the pointer before it deletes the object, so engine::director()
    // has nothing to return from here on. That is why the scenes have to leave in the separate
    // shutdown() call above.
    director_.reset();
    sceneRegistry_.reset();
    javaBridge_.reset();
    urlOpener_.reset();
    downloader_.reset();
    http_.reset();
    capture_.reset();
    scheduler_.reset();
    actions_.reset();
    events_.reset();
    textures_.reset();
    audio_.reset();
    store_.reset();
    files_.reset();
    trace_.reset();
    // Cleared last, so the services destroyed above can still reach those not yet reset;
    // afterwards a new engine may be made.
    g_current = nullptr;
}

// Returns null where theEngine() would abort, for callers that must also work without an engine.
Engine* Engine::current() {
    return g_current;
}

Engine& theEngine() {
    if (!g_current) mistake("a service was used while no engine is alive");
    return *g_current;
}

Trace& trace() {
    return theEngine().trace();
}
Files& files() {
    return theEngine().files();
}
KeyValueStore& store() {
    return theEngine().store();
}
AudioEngine& audio() {
    return theEngine().audio();
}
TextureCache& textures() {
    return theEngine().textures();
}
EventDispatcher& events() {
    return theEngine().events();
}
ActionManager& actions() {
    return theEngine().actions();
}
Scheduler& scheduler() {
    return theEngine().scheduler();
}
ScreenCapture& capture() {
    return theEngine().capture();
}
HttpClient& http() {
    return theEngine().http();
}
Downloader& downloader() {
    return theEngine().downloader();
}
UrlOpener& urlOpener() {
    return theEngine().urlOpener();
}
JavaBridge& javaBridge() {
    return theEngine().javaBridge();
}
SceneRegistry& sceneRegistry() {
    return theEngine().sceneRegistry();
}
Director& director() {
    return theEngine().director();
}

}  // namespace engine
