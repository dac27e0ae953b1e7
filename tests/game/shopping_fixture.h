// The shopping scenes' tests: the three shops as the tables their scenes play (positions, voice
// lines, pause frames, drop sounds, pauses, the steps of single items), and a fixture that opens a
// shop through the usual fade and plays it with fingers placed from the node tree.
#pragma once

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_delegate.h"
#include "engine/content/timeline.h"
#include "engine/core/geometry.h"
#include "engine/graph/node.h"
#include "engine/graph/scene.h"
#include "engine/graph/sprite.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "scenes/shopping/crockery_shopping.h"
#include "scenes/shopping/grocery_shopping.h"
#include "scenes/shopping/shopping_scene.h"
#include "scenes/shopping/vegn_fruits_shopping.h"
#include "tests/game/scene_fixture.h"

namespace shoptest {

using engine::Vec2;
using gamefix::kFrame;

inline constexpr const char* kTap = "sounds/selection.mp3";
inline constexpr const char* kTouchBurst = "particles/new/ExStar1.plist";
inline constexpr const char* kDropBurst = "particles/explosion_1.plist";
inline constexpr const char* kCompletionBurst = "particles/explosion.plist";
inline constexpr const char* kBoards = "GamePlayScenceSelectionSecond";

// A shop as the tests meet it: the table its scene plays (shop_table.h), the cases of every test
// derive from it, and the scene's factory.
struct Shop : ShoppingData {
    std::unique_ptr<engine::Scene> (*create)();

    int count() const { return static_cast<int>(items.size()); }
    const ShoppingItem& item(int k) const { return items[k - 1]; }  // k from 1
    std::string voiceLine(int k) const { return item(k).voice; }
    // The item whose chain opens the pop-up, 0 for none.
    int popupAfter() const {
        for (int k = 1; k <= count(); ++k) {
            if (item(k).popupAfter) return k;
        }
        return 0;
    }
    // The last step of the last chain, as reactions() lines.
    std::vector<std::string> completion() const {
        std::vector<std::string> out;
        if (lastDropBurst == LastDropBurst::atCompletion) {
            out.push_back(std::string("particle ") + kDropBurst);
        }
        if (!completionLoop.empty()) out.push_back("anim " + completionLoop + " loop");
        out.push_back(std::string("particle ") + kCompletionBurst);
        return out;
    }
};

inline std::string dropSound(int n) {
    return "sounds/accessory-sound/drag-items (" + std::to_string(n) + ").mp3";
}

inline const Shop& grocery() {
    static const Shop shop{groceryTable(), &GamePlaySceneGroceryShopping::createScene};
    return shop;
}

inline const Shop& vegnFruits() {
    static const Shop shop{vegnFruitsTable(), &GamePlaySceneVegnFruitsShopping::createScene};
    return shop;
}

inline const Shop& crockery() {
    static const Shop shop{crockeryTable(), &GamePlaySceneCrockeryShopping::createScene};
    return shop;
}

inline std::vector<const Shop*> allShops() {
    return {&grocery(), &vegnFruits(), &crockery()};
}

// "+1.00 ": a time after some moment, in hundredths (a frame is 0.03 s).
inline std::string stamp(double offset) {
    // Rounded to whole hundredths first, so that no "-0.00" shows.
    const double rounded = std::round(offset * 100) / 100 + 0.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "+%.2f ", rounded);
    return buf;
}

inline std::string btn(int k) {
    return "btn" + std::to_string(k);
}

class ShoppingTest : public gamefix::SceneTest {
protected:
    // Every engine of the test knows the game's scenes, as the runner's does.
    void configureEngine() override {
        SceneTest::configureEngine();
        registerScenes();
    }

    // Opens `shop` through the usual fade and runs until its entry transition has finished;
    // returns that moment.
    double open(const Shop& shop) {
        const std::size_t from = mark();
        enterByFade(shop.create());
        const double until = now() + 5;
        for (;;) {
            const long at = indexOf([&](const nlohmann::json& e) {
                return e["ev"] == "ready" && e["scene"] == shop.scene;
            });
            if (at >= static_cast<long>(from)) {
                readyIndex = static_cast<std::size_t>(at);
                return allEvents()[readyIndex]["t"].get<double>();
            }
            if (now() > until) {
                ADD_FAILURE() << shop.scene << " never finished its entry transition";
                return 0;
            }
            frames(1);
        }
    }
    std::size_t readyIndex = 0;  // of the shop's "ready" in the trace, after open()
    static ShoppingScene* shop() {
        if (!running() || running()->children().empty()) return nullptr;
        return dynamic_cast<ShoppingScene*>(running()->children()[0].get());
    }
    static double now() { return engine::director().time(); }

    // Runs frames until item k may be picked up; a failure if that takes more than `limit` s.
    double waitForTurn(int k, double limit = 4) {
        const double until = now() + limit;
        while (!shop()->isEnabled(k)) {
            if (now() > until) {
                ADD_FAILURE() << "item " << k << " never became enabled";
                return -1;
            }
            frames(1);
        }
        return now();
    }
    // Item k picked up and dropped on the cart at once (down and one move in one frame), the
    // finger lifted a frame later; returns the moment of the drop.
    double dropAtOnce(int k) {
        auto& director = engine::director();
        director.queueTouch(engine::TouchPhase::began, 0, centreOf(btn(k)));
        director.queueTouch(engine::TouchPhase::moved, 0, centreOf("intersectDummy"));
        frames(1);
        const double dropped = now();
        EXPECT_FALSE(shop()->isEnabled(k)) << "item " << k << " not dropped";
        up(centreOf("intersectDummy"));
        return dropped;
    }
    // Plays items 1 .. k, each dropped as soon as its turn comes (Later on the rating pop-up).
    void playUpTo(int k) {
        for (int i = 1; i <= k; ++i) {
            if (waitForTurn(i, 6) < 0) return;
            const double dropped = dropAtOnce(i);
            if (ratePopup() && shop()->data().items[i - 1].popupAfter) {
                while (!ratePopup()->isVisible() && now() < dropped + 4) frames(1);
                tap(centreOf("Later"));
            }
        }
    }
    static engine::Node* ratePopup() {
        auto* fruits = dynamic_cast<GamePlaySceneVegnFruitsShopping*>(shop());
        return fruits ? fruits->ratePopup() : nullptr;
    }

    // What the game did, one line per event, from `from` on; the touches themselves and the log
    // lines left out. With `since` >= 0 each line starts with its time after `since`, "+1.00 ".
    static std::vector<std::string> reactions(std::size_t from, double since = -1) {
        std::vector<std::string> out;
        for (const auto& e : eventsFrom(from)) {
            const std::string ev = e["ev"];
            if (ev == "touch" || ev == "log") continue;
            std::string line = describe(e);
            if (since >= 0) line = stamp(e["t"].get<double>() - since) + line;
            out.push_back(line);
        }
        return out;
    }
    static std::string describe(const nlohmann::json& e) {
        const std::string ev = e["ev"];
        if (ev == "anim") {
            return "anim " + e["name"].get<std::string>() + (e["loop"] == true ? " loop" : " once");
        }
        if (ev == "frame") return "frame " + e["frame"].dump();
        if (ev == "move") {
            char buf[96];
            std::snprintf(buf, sizeof buf, "move %s %g,%g", e["node"].get<std::string>().c_str(),
                          e["x"].get<double>(), e["y"].get<double>());
            return buf;
        }
        return brief(e);
    }
    // The lines of a touch that hits nothing of the shop's.
    static std::vector<std::string> touchOnly() {
        return {std::string("particle ") + kTouchBurst, std::string("effect ") + kTap};
    }
    // The touch burst was restarted exactly at `p`.
    static void expectBurstAt(std::size_t from, Vec2 p) {
        const auto bursts = eventsFrom(from, "particle");
        ASSERT_FALSE(bursts.empty());
        EXPECT_EQ(bursts[0]["file"], kTouchBurst);
        EXPECT_FLOAT_EQ(bursts[0]["x"].get<float>(), p.x);
        EXPECT_FLOAT_EQ(bursts[0]["y"].get<float>(), p.y);
    }
    // `r` moved so that the node whose box it is sits at `to` instead of `from`.
    static engine::Rect shifted(engine::Rect r, Vec2 from, Vec2 to) {
        r.origin = r.origin + (to - from);
        return r;
    }
    // The hint hand stands at `place`, give or take its wiggle of 1 across and 10 up or down
    // (a hand put somewhere else in the middle of a wiggle goes on from where it is put).
    static void expectHandNear(Vec2 place) {
        const Vec2 p = shop()->hand()->position();
        EXPECT_NEAR(p.x, place.x, 1.01f);
        EXPECT_NEAR(p.y, place.y, 10.01f);
    }
    static bool near(Vec2 a, Vec2 b) { return (a - b).length() < 0.01f; }
};

// gtest's name for a shop row.
inline std::string shopName(const ::testing::TestParamInfo<const Shop*>& info) {
    return info.param->scene;
}

}  // namespace shoptest
