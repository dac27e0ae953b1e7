// The scene tests' world: GameTest's fresh store, trace, audio and director, with the game's real
// content as the resource root (the repository's assets, searched through the launch's six paths).
// The promotion client and the ad bridge exist before each test, so that their first-use calls stay
// out of the traces. Touch points come from the node tree, never from fixed screen positions.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/particle_system.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/node.h"
#include "engine/graph/scene.h"
#include "engine/platform/files.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "promotion/promotion.h"
#include "promotion/root.h"
#include "tests/game/fixture.h"

namespace gamefix {

class SceneTest : public GameTest {
protected:
    // The game's content through the launch's search paths, on top of GameTest's world.
    void configureEngine() override {
        GameTest::configureEngine();
        auto& files = engine::files();
        files.setResourceRoot(MINIMART_ASSETS_DIR);
        files.clearSearchPaths();
        for (const char* path :
             {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}) {
            files.addSearchPath(path);
        }
        Promotion::get();
        Root::get();
        engine::trace().clear();
    }

    // ---- running scenes ----
    // Runs `scene` as the first scene: it becomes active and ready at once.
    static void runFirst(std::unique_ptr<engine::Scene> scene) {
        ASSERT_NE(scene, nullptr);
        engine::director().runWithScene(std::move(scene));
    }
    // Runs a bare first scene, then switches to `scene` through the usual fade and runs the frame
    // in which it becomes active. Returns that frame's time.
    double enterByFade(std::unique_ptr<engine::Scene> scene) {
        auto first = std::make_unique<engine::Scene>();
        first->addChild(std::make_unique<engine::Layer>());
        engine::director().runWithScene(std::move(first));
        EXPECT_NE(scene, nullptr);
        engine::director().replaceScene(std::move(scene), 0.5f);
        frames(1);
        return engine::director().time();
    }
    static engine::Scene* running() { return engine::director().runningScene(); }
    static std::string runningName() {
        return running() ? std::string(running()->className()) : std::string("<none>");
    }

    // ---- the node tree ----
    // The first node of the running scene named `name`, depth first; a test failure if none.
    static engine::Node* node(std::string_view name) {
        engine::Node* found = running() ? running()->findByName(name) : nullptr;
        EXPECT_NE(found, nullptr) << "no node named " << name;
        return found;
    }
    // The centre of a node's bounding box in world space: where a finger taps it.
    static engine::Vec2 centreOf(std::string_view name) {
        engine::Node* n = node(name);
        return n ? n->worldBoundingBox().center() : engine::Vec2{-1000, -1000};
    }
    // The particle system among `parent`'s children that was made from `file`, or null.
    static engine::ParticleSystem* effect(const engine::Node* parent, std::string_view file) {
        if (!parent) return nullptr;
        for (const auto& child : parent->children()) {
            auto* ps = dynamic_cast<engine::ParticleSystem*>(child.get());
            if (ps && ps->file() == file) return ps;
        }
        return nullptr;
    }

    // A listener after every scene listener that counts the touches offered to it and claims none:
    // it sees a touch only when no scene listener swallowed it, and it goes when a scene removes
    // every listener.
    engine::ListenerId addProbe() {
        return engine::events().addTouchListenerFixed({.onBegan =
                                                           [this](const engine::Touch&) {
                                                               ++probeBegan;
                                                               return false;
                                                           }},
                                                      100);
    }
    static bool registered(engine::ListenerId listener) {
        return engine::events().contains(listener);
    }
    int probeBegan = 0;

    // ---- input, each delivered in the frame it runs ----
    void touch(engine::TouchPhase phase, engine::Vec2 p, int id = 0) {
        engine::director().queueTouch(phase, id, p);
        frames(1);
    }
    void down(engine::Vec2 p) { touch(engine::TouchPhase::began, p); }
    void up(engine::Vec2 p) { touch(engine::TouchPhase::ended, p); }
    void tap(engine::Vec2 p) {
        down(p);
        up(p);
    }
    void back() {
        engine::director().queueKey(engine::KeyCode::Back);
        frames(1);
    }

    // ---- the trace ----
    // Events from index `from` of the whole trace on, of kind `ev` ("" for every kind).
    static std::vector<nlohmann::json> eventsFrom(std::size_t from, std::string_view ev = "") {
        std::vector<nlohmann::json> out;
        const auto& all = allEvents();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (ev.empty() || all[i]["ev"] == ev) out.push_back(all[i]);
        }
        return out;
    }
    static std::size_t mark() { return allEvents().size(); }
    // A short, readable form of an event for order checks: "effect sounds/selection.mp3",
    // "store touchState=false", "java hideAd [1]", "anim mainScene.csb charactersInAnim", ...
    static std::string brief(const nlohmann::json& e) {
        const std::string ev = e["ev"];
        auto str = [&](const char* field) { return e[field].get<std::string>(); };
        if (ev == "effect" || ev == "music") return ev + " " + str("path");
        if (ev == "store") return ev + " " + str("key") + "=" + e["value"].dump();
        if (ev == "java") return ev + " " + str("method") + " " + e["args"].dump();
        if (ev == "anim") return ev + " " + str("timeline") + " " + str("name");
        if (ev == "frame") return ev + " " + str("timeline") + " " + e["frame"].dump();
        if (ev == "particle") return ev + " " + str("file");
        if (ev == "visible") return ev + " " + str("node") + "=" + e["visible"].dump();
        if (ev == "scene") return ev + " " + str("to") + " " + e["fade"].dump();
        if (ev == "enter" || ev == "ready") return ev + " " + str("scene");
        if (ev == "url" || ev == "http") return ev + " " + str("url");
        if (ev == "http_done") return ev + " " + str("url") + " " + e["ok"].dump();
        return ev;
    }
    // brief() of the events from index `from` on, leaving out the kinds in `skip`.
    static std::vector<std::string> briefsFrom(std::size_t from,
                                               const std::vector<std::string>& skip = {"log"}) {
        std::vector<std::string> out;
        for (const auto& e : eventsFrom(from)) {
            bool skipped = false;
            for (const auto& s : skip) skipped = skipped || e["ev"] == s;
            if (!skipped) out.push_back(brief(e));
        }
        return out;
    }
};

}  // namespace gamefix
