// Engine: the one object that owns every service of the engine layer, and the way code reaches
// them.
//
//   engine::Engine engine({.name = "Minimart"});   // builds the services in a fixed order
//   engine::director().runWithScene(std::move(first));
//   ...                                            // leaving the scope tears them down in reverse
//
// Order. Built: random choices, trace, files, store, audio, textures, events, actions, scheduler,
// scene graph (what the nodes share: removed nodes, counters), capture, HTTP client, downloader,
// URL opener, Java bridge, scene registry, director. Torn down in the reverse order, so the
// director's scenes go first and their nodes still find the dispatcher, the action manager and the
// scheduler to leave; then the application's teardown hooks run (atTeardown), every service still
// there. The network services go after the director, not before it: a scene that leaves may still
// send a request, which must find its client. They go before the scheduler that their threads post
// into, and before the trace, store and files that their completions reach: tearing one down stops
// its thread and drops the answers still on their way, so none can arrive in a half torn down
// engine. No service has a reset of its own, and nothing the engine keeps outlives it (the random
// choices and the nodes' counters included): a test makes a fresh engine, which starts as a new
// process would.
//
// Reaching the services. Each service's free function (engine::director(), engine::store(), ...)
// is declared beside its class and answers the engine that is alive through the service's slot
// (core/service.h), which the engine fills as it builds the service and empties before tearing it
// down; so a module reaches the services below it without including this file, which sits above
// them all. Calling one while no engine is alive is a programmer's mistake (it aborts with a
// message). One engine lives at a time; making a second while one is alive is a mistake too. Main
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class ActionManager;
class AudioEngine;
class Director;
class EventDispatcher;
class Downloader;
class Files;
class HttpClient;
class JavaBridge;
class Random;
class KeyValueStore;
class SceneGraph;
class SceneRegistry;
class Scheduler;
class ScreenCapture;
class TextureCache;
class Trace;
class UrlOpener;

// What the application tells the engine about itself; the engine spells no product name.
struct EngineSettings {
    std::string name = "game";                      // log prefix and data folder name
    std::string windowTitle = "game";               // the desktop window's title
    std::string javaActivityClass = "AppActivity";  // JNI name of the app's Java activity
};

class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that is alive, or null (log lines made before or after one only reach stderr).
    static Engine* current();

    const EngineSettings& settings() const { return settings_; }

    // Runs `hook` as this engine goes, after its scenes and before any service: for the
    // application's process-wide objects made under this engine, which reach its services and
    // must not outlive them (the engine cannot name them: it knows no game header). The hook
    // added last runs first.
    void atTeardown(std::function<void()> hook) { teardownHooks_.push_back(std::move(hook)); }

    Trace& trace() { return *trace_; }
    Files& files() { return *files_; }
    KeyValueStore& store() { return *store_; }
    AudioEngine& audio() { return *audio_; }
    TextureCache& textures() { return *textures_; }
    EventDispatcher& events() { return *events_; }
    ActionManager& actions() { return *actions_; }
    Scheduler& scheduler() { return *scheduler_; }
    SceneGraph& sceneGraph() { return *sceneGraph_; }
    ScreenCapture& capture() { return *capture_; }
    HttpClient& http() { return *http_; }
    Downloader& downloader() { return *downloader_; }
    UrlOpener& urlOpener() { return *urlOpener_; }
    JavaBridge& javaBridge() { return *javaBridge_; }
    SceneRegistry& sceneRegistry() { return *sceneRegistry_; }
    Director& director() { return *director_; }

private:
    EngineSettings settings_;
    std::vector<std::function<void()>> teardownHooks_;
    // In the order they are built; members are destroyed in the reverse order of declaration.
    std::unique_ptr<Random> random_;
    std::unique_ptr<Trace> trace_;
    std::unique_ptr<Files> files_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<AudioEngine> audio_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<EventDispatcher> events_;
    std::unique_ptr<ActionManager> actions_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<SceneGraph> sceneGraph_;
    std::unique_ptr<ScreenCapture> capture_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<Downloader> downloader_;
    std::unique_ptr<UrlOpener> urlOpener_;
    std::unique_ptr<JavaBridge> javaBridge_;
    std::unique_ptr<SceneRegistry> sceneRegistry_;
    std::unique_ptr<Director> director_;
};

// The engine that is alive (a programmer's mistake when there is none: aborts).
Engine& theEngine();

}  // namespace engine
