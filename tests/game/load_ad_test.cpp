#include "promotion/load_ad.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/keys.h"
#include "engine/graph/menu.h"
#include "engine/graph/progress_bar.h"
#include "engine/graph/scene.h"
#include "engine/graph/sprite.h"
#include "engine/system/engine.h"
#include "promotion/root.h"
#include "tests/game/fixture.h"

namespace {

using namespace engine;

constexpr const char* kBg = "promotion/Adloading/bg.png";
constexpr const char* kStrip = "promotion/Adloading/strip.png";
constexpr const char* kBar = "promotion/Adloading/bar.png";

// A scene layer that asks for an interstitial when it becomes active, as the game's scenes do.
class AdLayer : public Layer {
public:
    explicit AdLayer(bool withMenu) : withMenu_(withMenu) {}
    std::string_view className() const override { return "AdScene"; }
    bool init() override {
        if (!Layer::init()) return false;
        if (withMenu_) menu = addChild(std::make_unique<Menu>(), 10);
        return true;
    }
    void onEnter() override {
        Layer::onEnter();
        ads.loadInterAd(this, menu);
    }
    loadAd ads;
    Menu* menu = nullptr;

private:
    bool withMenu_;
};

std::string imageOf(const Node* node) {
    auto* sprite = dynamic_cast<const Sprite*>(node);
    return sprite ? sprite->imageName() : "<not a sprite>";
}

// The scene before runs first; the ad scene is then switched to through the usual fade, so that it
// becomes active one frame after the request. Times below count from its "enter".
class LoadAdTest : public gamefix::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        writeImage(kBg, 96, 64);
        writeImage(kStrip, 80, 12);
        writeImage(kBar, 76, 8);
        auto first = std::make_unique<Scene>();
        first->addChild(std::make_unique<Layer>());
        engine::director().runWithScene(std::move(first));
        Root::get();  // made before, so its own device-id call stays out of these traces
    }

    // Stores "useCase" (or leaves it unset), switches to a new ad scene and runs the frame in
    // which it becomes active.
    AdLayer* enterAdScene(std::optional<int> useCase, bool withMenu = false) {
        if (useCase) engine::store().setInt(keys::useCase, *useCase);
        engine::trace().clear();
        auto scene = std::make_unique<Scene>();
        auto layer = std::make_unique<AdLayer>(withMenu);
        EXPECT_TRUE(layer->init());
        AdLayer* raw = scene->addChild(std::move(layer));
        engine::director().replaceScene(std::move(scene), 0.5f);
        frames(1);
        EXPECT_EQ(events("enter").size(), 1u);
        entered = engine::director().time();
        return raw;
    }
    // Runs until `t` seconds after the ad scene became active.
    void runToAfterEnter(double t) { runUntil(entered + t); }
    // When an event happened, in seconds after the ad scene became active.
    double sinceEnter(const nlohmann::json& e) const { return e["t"].get<double>() - entered; }

    static std::vector<nlohmann::json> javaCalls(const std::string& method) {
        std::vector<nlohmann::json> out;
        for (const auto& e : events("java")) {
            if (e["method"] == method) out.push_back(e);
        }
        return out;
    }
    // "key=value" of every store event, in order.
    static std::vector<std::string> storeLog() {
        std::vector<std::string> out;
        for (const auto& e : events("store"))
            out.push_back(e["key"].get<std::string>() + "=" + e["value"].dump());
        return out;
    }

    double entered = 0;
};

TEST_F(LoadAdTest, BuildsAHiddenLoadingScreenAndAsksForTheAdAtOnce) {
    AdLayer* layer = enterAdScene(std::nullopt);
    Node* bg = layer->ads.background();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->parent(), layer);
    EXPECT_EQ(bg->localZOrder(), 33);
    EXPECT_FALSE(bg->isVisible());
    EXPECT_EQ(imageOf(bg), kBg);
    EXPECT_EQ(bg->contentSize(), (Size{96, 64}));
    // Strip and bar hang below the background, so they are hidden with it.
    ASSERT_EQ(bg->children().size(), 2u);
    EXPECT_EQ(imageOf(bg->children()[0].get()), kStrip);
    ProgressBar* bar = layer->ads.progressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parent(), bg);
    EXPECT_EQ(bar->percentage(), 0);

    EXPECT_EQ(storeLog(),
              (std::vector<std::string>{"BigBannerload=false", "isOnLoading=true", "load=1"}));
    const auto load = javaCalls("loadAd");
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(load[0]["sig"], "(I)V");
    EXPECT_EQ(load[0]["args"], nlohmann::json::array({2}));
    EXPECT_EQ(load[0]["found"], false);  // no Java activity in these tests
    // The request goes out between the banner flag and the loading flag.
    const long banner = indexOf([](const nlohmann::json& e) { return e["ev"] == "store"; });
    const long request = indexOf("java");
    const long loading = indexOf(
        [](const nlohmann::json& e) { return e["ev"] == "store" && e["key"] == "isOnLoading"; });
    EXPECT_LT(banner, request);
    EXPECT_LT(request, loading);
    // Nothing of the loading screen is game code moving or showing named nodes.
    EXPECT_TRUE(events("visible").empty());
    EXPECT_TRUE(javaCalls("showAd").empty());
}

TEST_F(LoadAdTest, ShowsTheAdAtAFifthOfASecondAndClearsTheScreenAtThreeTenths) {
    for (const std::optional<int> useCase :
         {std::optional<int>{}, std::optional<int>{1}, std::optional<int>{2}}) {
        SCOPED_TRACE(useCase ? "useCase " + std::to_string(*useCase) : "useCase unset");
        AdLayer* layer = enterAdScene(useCase);
        Node* bg = layer->ads.background();
        ASSERT_NE(bg, nullptr);

        // Nothing before its mark (the times of the trace are checked below).
        runToAfterEnter(0.2 - gamefix::kFrame);
        EXPECT_TRUE(javaCalls("showAd").empty());
        EXPECT_EQ(stores(keys::isOnLoading).size(), 1u);
        runToAfterEnter(0.3 - gamefix::kFrame);
        EXPECT_EQ(layer->ads.background(), bg);
        EXPECT_EQ(bg->parent(), layer);
        runToAfterEnter(0.3);
        EXPECT_EQ(layer->ads.background(), nullptr) << "loading screen still there at 0.3 s";

        // And through the end of the fade and after: each thing once, at its time.
        runToAfterEnter(1.5);
        EXPECT_EQ(layer->ads.background(), nullptr);
        EXPECT_EQ(layer->ads.progressBar(), nullptr);
        for (const auto& child : layer->children()) EXPECT_NE(child->localZOrder(), 33);
        EXPECT_EQ(storeLog(),
                  (std::vector<std::string>{"BigBannerload=false", "isOnLoading=true", "load=1",
                                            "isOnLoading=false", "BigBannerload=true"}));
        const auto loading = stores(keys::isOnLoading);
        const auto banner = stores(keys::BigBannerload);
        const auto show = javaCalls("showAd");
        ASSERT_EQ(loading.size(), 2u);
        ASSERT_EQ(banner.size(), 2u);
        ASSERT_EQ(show.size(), 1u);
        EXPECT_EQ(show[0]["args"], nlohmann::json::array({2}));
        EXPECT_EQ(events("java").size(), 2u);  // loadAd and showAd
        EXPECT_NEAR(sinceEnter(loading[1]), 0.2, 0.0015);
        EXPECT_NEAR(sinceEnter(show[0]), 0.2, 0.0015);
        EXPECT_NEAR(sinceEnter(banner[1]), 0.3, 0.0015);
    }
}

TEST_F(LoadAdTest, BarFillsBetweenATenthAndAFifthOfASecond) {
    AdLayer* layer = enterAdScene(2);
    ProgressBar* bar = layer->ads.progressBar();
    ASSERT_NE(bar, nullptr);
    runToAfterEnter(0.1);
    EXPECT_NEAR(bar->percentage(), 0, 0.01);
    runToAfterEnter(0.1 + 2 * gamefix::kFrame);
    EXPECT_NEAR(bar->percentage(), 200.0 / 3, 0.1);
}

TEST_F(LoadAdTest, AnyOtherUseCaseLeavesTheHiddenScreenAndShowsNothing) {
    for (const int useCase : {0, 3, -1, 100}) {
        SCOPED_TRACE(useCase);
        AdLayer* layer = enterAdScene(useCase);
        Node* bg = layer->ads.background();
        runToAfterEnter(1.5);
        EXPECT_EQ(layer->ads.background(), bg);
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(bg->parent(), layer);
        EXPECT_FALSE(bg->isVisible());
        EXPECT_EQ(layer->ads.progressBar()->percentage(), 0);
        EXPECT_EQ(storeLog(),
                  (std::vector<std::string>{"BigBannerload=false", "isOnLoading=true", "load=1"}));
        EXPECT_TRUE(javaCalls("showAd").empty());
        EXPECT_EQ(javaCalls("loadAd").size(), 1u);
    }
}

TEST_F(LoadAdTest, ASceneLeftBeforeAFifthOfASecondNeverShowsTheAd) {
    enterAdScene(2);
    runToAfterEnter(0.1);
    auto next = std::make_unique<Scene>();
    next->addChild(std::make_unique<Layer>());
    engine::director().replaceSceneNow(std::move(next));  // the ad scene exits and is destroyed
    runToAfterEnter(1.5);
    EXPECT_TRUE(javaCalls("showAd").empty());
    EXPECT_EQ(stores(keys::isOnLoading).size(), 1u);
    EXPECT_EQ(stores(keys::BigBannerload).size(), 1u);
}

TEST_F(LoadAdTest, MenuIsDisabledWhileTheScreenIsUp) {
    AdLayer* layer = enterAdScene(2, /*withMenu=*/true);
    ASSERT_NE(layer->menu, nullptr);
    EXPECT_FALSE(layer->menu->isEnabled());
    runToAfterEnter(0.3 - gamefix::kFrame);
    EXPECT_FALSE(layer->menu->isEnabled());
    runToAfterEnter(0.3);
    EXPECT_TRUE(layer->menu->isEnabled());
}

TEST_F(LoadAdTest, MissingPicturesLeaveTheScreenBareAndTheAdOnTime) {
    gamefix::fs::remove_all(dir() / "promotion");
    engine::textures().removeAll();
    AdLayer* layer = enterAdScene(2);
    ASSERT_NE(layer->ads.background(), nullptr);
    EXPECT_EQ(layer->ads.background()->contentSize(), (Size{0, 0}));
    for (const char* file : {kBg, kStrip, kBar}) {
        SCOPED_TRACE(file);
        const long logged = indexOf([file](const nlohmann::json& e) {
            return e["ev"] == "log" && e["msg"].get<std::string>().find(file) != std::string::npos;
        });
        EXPECT_GE(logged, 0);
    }
    runToAfterEnter(0.3);
    EXPECT_EQ(javaCalls("showAd").size(), 1u);
    EXPECT_EQ(layer->ads.background(), nullptr);
}

// ---- the bridge object ----

TEST_F(LoadAdTest, RootAsksTheActivityForTheDeviceIdOnFirstUse) {
    relaunch();  // the bridge the scene's set-up made goes with the engine
    ASSERT_EQ(Root::RootObject, nullptr);
    engine::trace().clear();
    Root* root = Root::get();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Root::get(), root);
    EXPECT_EQ(Root::RootObject, root);
    const auto asked = javaCalls("getUniqueID");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["sig"], "()Ljava/lang/String;");
    EXPECT_EQ(asked[0]["found"], false);

    root->hideAds(1);
    const auto hide = javaCalls("hideAd");
    ASSERT_EQ(hide.size(), 1u);
    EXPECT_EQ(hide[0]["args"], nlohmann::json::array({1}));
    // The device id never reaches the trace.
    for (const auto& e : allEvents()) EXPECT_EQ(e.dump().find("1234567890"), std::string::npos);
}

}  // namespace
