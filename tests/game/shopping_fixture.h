// The shopping scenes' tests: the three shops as tables of what a player must meet (positions,
// voice lines, pause frames, drop sounds, pauses, the steps only one shop has), and a fixture that
// opens a shop through the usual fade and plays it with fingers placed from the node tree.
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_delegate.h"
#include "engine/content/timeline.h"
#include "engine/core/director.h"
#include "engine/core/engine.h"
#include "engine/core/geometry.h"
#include "engine/graph/node.h"
#include "engine/graph/scene.h"
#include "engine/graph/sprite.h"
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

// One item as the player meets it.
struct Item {
    Vec2 start;          // its place on the shelf
    int voice;           // n of the shop's pick-up voice line "(n)"
    int frame;           // the pause frame shown while it is held
    int drop;            // n of "sounds/accessory-sound/drag-items (n).mp3"
    double pause = 1.0;  // from the drop sound to the chain's last step
};

struct Shop {
    const char* name;  // layer class
    std::unique_ptr<engine::Scene> (*create)();
    const char* layout;
    const char* startVoice;
    const char* voice;  // the pick-up voice line, with %d for its number
    Vec2 home, next, hand;
    const char* nextTarget;
    std::vector<Item> items;
    int flipAfter;                        // "characterFlip" in the last step of this item's chain
    std::map<int, Vec2> handAfter;        // the hint hand's new place after item k
    std::map<int, Vec2> cartAfter;        // the cart target's new place after item k
    int popupAfter = 0;                   // the rating pop-up takes the place of the next turn
    bool lastDropBurst = true;            // the drop burst also goes off with the last drop sound
    std::vector<std::string> completion;  // the last step of the last chain

    int count() const { return static_cast<int>(items.size()); }
    std::string voiceLine(int k) const {
        char buf[160];
        std::snprintf(buf, sizeof buf, voice, items[k - 1].voice);
        return buf;
    }
};

inline std::string dropSound(int n) {
    return "sounds/accessory-sound/drag-items (" + std::to_string(n) + ").mp3";
}

inline const Shop& grocery() {
    static const Shop shop{
        .name = "GamePlaySceneGroceryShopping",
        .create = &GamePlaySceneGroceryShopping::createScene,
        .layout = "groceryShoppingLevel1.csb",
        .startVoice = "sounds/speaking-sound/home-accessory-start.MP3",
        .voice = "sounds/speaking-sound/randomly-apply-on-home-accessory (%d).MP3",
        .home = {75, 75},
        .next = {215, 75},
        .hand = {440, 280},
        .nextTarget = "GamePlaySceneVegnFruitsShopping",
        .items = {{{76, 550}, 1, 115, 0},
                  {{62, 438}, 2, 190, 1},
                  {{221, 523}, 3, 265, 2},
                  {{224, 431}, 2, 335, 4},
                  {{232, 326}, 1, 405, 5},
                  {{414, 514}, 3, 475, 6},
                  {{434, 436}, 2, 545, 7},
                  {{380, 325}, 1, 600, 0},
                  {{590, 532}, 3, 675, 1},
                  {{590, 439}, 2, 745, 2},
                  {{556, 317}, 1, 800, 2},
                  {{736, 526}, 3, 865, 3},
                  {{758, 428}, 2, 945, 4},
                  {{767.08f, 328.57f}, 1, 1015, 5},
                  {{896, 561}, 3, 1080, 6},
                  {{897, 448}, 2, 1160, 7, 2.0}},
        .flipAfter = 8,
        .handAfter = {},
        .cartAfter = {},
        .completion = {std::string("particle ") + kCompletionBurst},
    };
    return shop;
}

inline const Shop& vegnFruits() {
    static const Shop shop{
        .name = "GamePlaySceneVegnFruitsShopping",
        .create = &GamePlaySceneVegnFruitsShopping::createScene,
        .layout = "vegnFruitsShoppingLevel2.csb",
        .startVoice = "sounds/speaking-sound/fruits-shopping.MP3",
        .voice = "sounds/speaking-sound/randomly-apply-on-fruits-picking (%d).MP3",
        .home = {75, 75},
        .next = {215, 75},
        .hand = {560, 245},
        .nextTarget = "GamePlaySceneCakeMaking",
        .items = {{{905, 565}, 1, 85, 0},
                  {{900, 445}, 2, 155, 1},
                  {{510, 545}, 3, 225, 2},
                  {{748, 453}, 4, 295, 3},
                  {{685, 385}, 2, 365, 4},
                  {{685, 315}, 1, 435, 5},
                  {{325, 535}, 3, 490, 6},
                  {{395, 460}, 4, 560, 7},
                  {{555, 390}, 2, 630, 0},
                  {{490, 310}, 1, 705, 1},
                  {{290, 465}, 3, 795, 2},
                  {{400, 385}, 4, 865, 3},
                  {{275, 385}, 3, 935, 4},
                  {{275, 305}, 1, 1015, 5},
                  {{75, 565}, 2, 1085, 6},
                  {{74, 450}, 4, 1155, 7, 2.0}},
        .flipAfter = 10,
        .handAfter = {{10, {300, 260}}},
        .cartAfter = {{10, {290, 200}}},
        .popupAfter = 8,
        .completion = {std::string("particle ") + kCompletionBurst},
    };
    return shop;
}

inline const Shop& crockery() {
    static const Shop shop{
        .name = "GamePlaySceneCrockeryShopping",
        .create = &GamePlaySceneCrockeryShopping::createScene,
        .layout = "crockeryShoppingLevel3.csb",
        .startVoice = "sounds/speaking-sound/shopping-start.MP3",
        .voice = "sounds/speaking-sound/randomly-apply-on-picking-items (%d).MP3",
        .home = {45, 145},
        .next = {45, 88},
        .hand = {385, 240},
        .nextTarget = "GamePlaySceneCashierItems",
        .items = {{{885, 560}, 1, 85, 0},
                  {{580, 565}, 3, 155, 1},
                  {{740, 470}, 2, 225, 2},
                  {{595, 419}, 3, 295, 3},
                  {{760, 300}, 1, 365, 4},
                  {{230, 550}, 2, 435, 5, 1.5},
                  {{230, 475}, 1, 535, 6},
                  {{460, 395}, 3, 605, 7, 1.5},
                  {{220, 399}, 2, 695, 0},
                  {{285, 295}, 1, 765, 1},
                  {{65, 555}, 2, 835, 2}},
        .flipAfter = 6,
        .handAfter = {{6, {470, 240}}},
        .cartAfter = {},
        .lastDropBurst = false,
        .completion = {std::string("particle ") + kDropBurst, "anim btn12Blink loop",
                       std::string("particle ") + kCompletionBurst},
    };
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
                return e["ev"] == "ready" && e["scene"] == shop.name;
            });
            if (at >= static_cast<long>(from)) {
                readyIndex = static_cast<std::size_t>(at);
                return allEvents()[readyIndex]["t"].get<double>();
            }
            if (now() > until) {
                ADD_FAILURE() << shop.name << " never finished its entry transition";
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
            if (ratePopup() && i == vegnFruits().popupAfter) {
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
    return info.param->name;
}

}  // namespace shoptest
