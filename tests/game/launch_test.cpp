#include "app/app_delegate.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/keys.h"
#include "engine/application.h"
#include "engine/menu.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "promotion/promotion.h"
#include "tests/game/fixture.h"

namespace {

using namespace engine;

const std::vector<std::string> kRunKeys = {keys::downloadBigBanner, keys::downloadmoreapps,
                                           keys::dDone, keys::exitVisible};

// A fresh start: no application object and no promotion client yet; the last run left every key
// of the run true, so that the launch's resets show.
class LaunchTest : public gamefix::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        dropPromotion();
        for (const std::string& key : kRunKeys) KeyValueStore::shared().setBool(key, true);
        Trace::shared().clear();
    }
    void TearDown() override {
        Application::install(nullptr);
        dropPromotion();
        GameTest::TearDown();
    }
    static void dropPromotion() {
        delete Promotion::s_instance;
        Promotion::s_instance = nullptr;
    }
    static bool launch() {
        minimartNativeStart();
        Application* app = Application::instance();
        return app != nullptr && app->didFinishLaunching();
    }
};

TEST_F(LaunchTest, SetsUpTheViewAndTheLoopAndRunsTheFirstScene) {
    auto& director = Director::shared();
    director.setDisplayStats(true);
    ASSERT_EQ(director.view(), nullptr);

    EXPECT_TRUE(launch());

    ASSERT_NE(director.view(), nullptr);
    EXPECT_EQ(director.view()->name, "thisGame");
    EXPECT_FALSE(director.displayStats());
    EXPECT_EQ(director.animationInterval(), 1.0f / 30);
    EXPECT_EQ(director.designSize(), (Size{960, 640}));
    EXPECT_EQ(director.visibleSize(), (Size{960, 640}));
    ASSERT_NE(director.runningScene(), nullptr);
    EXPECT_EQ(director.runningScene()->className(), "FirstScene");
    EXPECT_NE(director.runningScene()->findByName("soundButton"), nullptr);
    EXPECT_NE(Promotion::s_instance, nullptr);
    EXPECT_TRUE(director.isAnimating());
}

TEST_F(LaunchTest, BuildsTheFirstSceneThenResetsTheRunKeysThenRunsIt) {
    ASSERT_TRUE(launch());

    const auto written = events("store");
    ASSERT_EQ(written.size(), kRunKeys.size());
    for (std::size_t i = 0; i < kRunKeys.size(); ++i) {
        SCOPED_TRACE(kRunKeys[i]);
        EXPECT_EQ(written[i]["key"], kRunKeys[i]);
        EXPECT_EQ(written[i]["value"], false);
        EXPECT_FALSE(KeyValueStore::shared().getBool(kRunKeys[i], true));
    }
    // The first scene's sound service sets the volume while the scene is built: before the
    // resets. The scene is run, without a fade, only after them.
    const long built = indexOf("music_volume");
    const long firstReset = indexOf("store");
    const long run = indexOf("scene");
    ASSERT_GE(built, 0);
    EXPECT_LT(built, firstReset);
    EXPECT_GT(run, firstReset + 3);
    const auto scene = events("scene");
    ASSERT_EQ(scene.size(), 1u);
    EXPECT_EQ(scene[0]["to"], "FirstScene");
    EXPECT_EQ(scene[0]["fade"], 0);
    EXPECT_EQ(indexOf("enter"), run + 1);
    EXPECT_EQ(indexOf("ready"), run + 2);
    EXPECT_EQ(events("ready")[0]["scene"], "FirstScene");
    EXPECT_EQ(events("ready")[0]["t"], 0.0);
}

TEST_F(LaunchTest, FirstSceneFollowsTheStoredSwitch) {
    KeyValueStore::shared().setBool(keys::soundState, false);
    Trace::shared().clear();
    ASSERT_TRUE(launch());
    const auto volume = events("music_volume");
    ASSERT_EQ(volume.size(), 1u);
    EXPECT_EQ(volume[0]["volume"], 0.0);
    auto* button =
        dynamic_cast<MenuButton*>(Director::shared().runningScene()->findByName("soundButton"));
    ASSERT_NE(button, nullptr);
    auto* picture = dynamic_cast<Sprite*>(button->normalImage());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->imageName(), "soundOff.png");
}

TEST_F(LaunchTest, AppendsTheSearchPathsInOrderAfterTheRoot) {
    ASSERT_TRUE(launch());
    EXPECT_EQ(Files::shared().searchPaths(),
              (std::vector<std::string>{"Armatures/", "misc/", "scenes/", "sounds/", "starsPop/",
                                        "promotion/"}));
    // Lookups: the root first, then the paths in that order.
    auto put = [&](const std::string& name, const std::string& text) {
        gamefix::fs::create_directories((dir() / name).parent_path());
        std::ofstream(dir() / name) << text;
    };
    put("sounds/selection.mp3", "sounds");
    put("misc/twice.png", "misc");
    put("sounds/twice.png", "sounds");
    put("promotion/thrice.png", "promotion");
    put("thrice.png", "root");
    auto& files = Files::shared();
    EXPECT_EQ(files.readText("selection.mp3"), "sounds");
    EXPECT_EQ(files.readText("twice.png"), "misc");
    EXPECT_EQ(files.readText("thrice.png"), "root");
}

TEST_F(LaunchTest, KeepsAViewThePlatformMade) {
    auto made = std::make_unique<View>(View{.name = "platform", .frameSize = {1280, 800}});
    View* platform = made.get();
    Director::shared().setView(std::move(made));
    ASSERT_TRUE(launch());
    EXPECT_EQ(Director::shared().view(), platform);
    EXPECT_EQ(platform->name, "platform");
    EXPECT_EQ(platform->frameSize, (Size{1280, 800}));
}

TEST_F(LaunchTest, UsesAPromotionClientThatExistsAlready) {
    auto* existing = new Promotion();
    Promotion::s_instance = existing;
    ASSERT_TRUE(launch());
    EXPECT_EQ(Promotion::s_instance, existing);
}

TEST_F(LaunchTest, BackgroundAndForegroundOnlyStopAndRestartTheLoop) {
    ASSERT_TRUE(launch());
    Trace::shared().clear();
    Application* app = Application::instance();
    app->didEnterBackground();
    EXPECT_FALSE(Director::shared().isAnimating());
    app->willEnterForeground();
    EXPECT_TRUE(Director::shared().isAnimating());
    EXPECT_TRUE(allEvents().empty());  // no key written, no scene touched
    EXPECT_EQ(Director::shared().runningScene()->className(), "FirstScene");
}

// An application object that notes which object was installed when it was destroyed.
class Witness : public Application {
public:
    explicit Witness(Application** seen) : seen_(seen) {}
    ~Witness() override { *seen_ = Application::instance(); }
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override {}
    void willEnterForeground() override {}

private:
    Application** seen_;
};

TEST_F(LaunchTest, InstallStoresTheNewObjectBeforeDestroyingTheOld) {
    Application* seenByOld = nullptr;
    Application* seenBySecond = nullptr;
    Application::install(std::make_unique<Witness>(&seenByOld));
    auto second = std::make_unique<Witness>(&seenBySecond);
    Application* secondRaw = second.get();
    Application::install(std::move(second));
    EXPECT_EQ(seenByOld, secondRaw);
    EXPECT_EQ(Application::instance(), secondRaw);

    minimartNativeStart();  // the game's own start hook does the same
    EXPECT_NE(seenBySecond, nullptr);
    EXPECT_NE(seenBySecond, secondRaw);
    EXPECT_EQ(seenBySecond, Application::instance());
    EXPECT_NE(dynamic_cast<AppDelegate*>(Application::instance()), nullptr);
}

}  // namespace
