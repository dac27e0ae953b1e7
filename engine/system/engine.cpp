#include "engine/system/engine.h"

#include <cstdio>
#include <cstdlib>

#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/service.h"
#include "engine/core/trace.h"
#include "engine/graph/action.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/scene.h"
#include "engine/graph/scene_graph.h"
#include "engine/graph/scene_registry.h"
#include "engine/graph/scheduler.h"
#include "engine/net/downloader.h"
#include "engine/net/http_client.h"
#include "engine/platform/files.h"
#include "engine/platform/java_bridge.h"
#include "engine/platform/kv_store.h"
#include "engine/platform/url_opener.h"
#include "engine/render/screen_capture.h"
#include "engine/render/texture.h"
#include "engine/system/director.h"

namespace engine {

namespace {
Engine* g_current = nullptr;

[[noreturn]] void mistake(const char* what) {
    std::fprintf(stderr, "engine: %s\n", what);
    std::abort();
}

// Builds a service and fills its slot, so the services built after it find it.
template <class Service, class... Args>
void build(std::unique_ptr<Service>& owner, Args&&... args) {
    owner = std::make_unique<Service>(std::forward<Args>(args)...);
    ServiceSlot<Service>::fill(owner.get());
}

// Empties a service's slot and tears the service down.
template <class Service>
void tearDown(std::unique_ptr<Service>& owner) {
    ServiceSlot<Service>::fill(nullptr);
    owner.reset();
}
}  // namespace

Engine::Engine(EngineSettings settings) : settings_(std::move(settings)) {
    if (g_current) mistake("a second engine was made while one is alive");
    g_current = this;
    setLogProgramName(settings_.name);
    build(random_);
    build(trace_);
    build(files_, settings_.name);
    build(store_);
    build(audio_);
    build(textures_);
    build(events_);
    build(actions_);
    build(scheduler_);
    build(sceneGraph_);
    build(capture_);
    build(http_, *scheduler_);
    build(downloader_, *scheduler_);
    build(urlOpener_);
    build(javaBridge_, settings_.javaActivityClass);
    build(sceneRegistry_);
    build(director_);
}

Engine::~Engine() {
    // The scenes (and with them every node) go first, while every service they reach, the
    // director included, is still there; then the services in the reverse of the order above.
    director_->shutdown();
    for (auto hook = teardownHooks_.rbegin(); hook != teardownHooks_.rend(); ++hook) (*hook)();
    teardownHooks_.clear();
    tearDown(director_);
    tearDown(sceneRegistry_);
    tearDown(javaBridge_);
    tearDown(urlOpener_);
    tearDown(downloader_);
    tearDown(http_);
    tearDown(capture_);
    tearDown(sceneGraph_);
    tearDown(scheduler_);
    tearDown(actions_);
    tearDown(events_);
    tearDown(textures_);
    tearDown(audio_);
    tearDown(store_);
    tearDown(files_);
    tearDown(trace_);
    tearDown(random_);
    setLogProgramName({});
    g_current = nullptr;
}

Engine* Engine::current() {
    return g_current;
}

Engine& theEngine() {
    if (!g_current) mistake("a service was used while no engine is alive");
    return *g_current;
}

}  // namespace engine
