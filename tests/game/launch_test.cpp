#include "app/app_delegate.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/keys.h"
#include "engine/graph/menu.h"
#include "engine/graph/scene.h"
#include "engine/graph/sprite.h"
#include "engine/system/application.h"
#include "engine/system/engine.h"
#include "promotion/promotion.h"
#include "promotion/root.h"
#include "tests/game/fixture.h"
#include "tests/support/file_size_limit.h"

namespace {

using namespace engine;

// Used twice: SetUp writes each key true, and expectLaunchOrder then requires each to read false.
// A key added here also needs its reset line in that function's expected list.
const std::vector<std::string> kRunKeys = {keys::downloadBigBanner, keys::downloadmoreapps,
                                           keys::dDone, keys::exitVisible};

// A fresh start: no application object, no promotion client and no ad bridge yet; the last run
// left every key of the run true, so that the launch's resets show.
class LaunchTest : public gamefix::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (const std::string& key : kRunKeys) engine::store().setBool(key, true);
        engine::trace().clear();
    }
    void TearDown() override {
        Application::install(nullptr);
        GameTest::TearDown();
    }
    // The launch's sounds, keys, Java calls and scene steps in order, in a short form
    // ("store dDone=false", "java hideAd [1]", "enter MainMenu", ...).
    static std::vector<std::string> launchSteps() {
        std::vector<std::string> out;
        for (const auto& e : allEvents()) {
            const std::string ev = e["ev"];
            if (ev == "music_volume") {
                out.push_back(ev);
            } else if (ev == "store") {
                out.push_back(ev + " " + e["key"].get<std::string>() + "=" + e["value"].dump());
            } else if (ev == "java") {
                out.push_back(ev + " " + e["method"].get<std::string>() + " " + e["args"].dump());
            } else if (ev == "scene") {
                out.push_back(ev + " " + e["to"].get<std::string>() + " " + e["fade"].dump());
            } else if (ev == "enter" || ev == "ready") {
                out.push_back(ev + " " + e["scene"].get<std::string>());
            }
        }
        return out;
    }
    static bool launch() {
        minimartNativeStart();
        Application* app = Application::instance();
        return app != nullptr && app->didFinishLaunching();
    }
};

TEST_F(LaunchTest, SetsUpTheViewAndTheLoopAndRunsTheFirstScene) {
    auto& director = engine::director();
    director.setDisplayStats(true);
    ASSERT_EQ(director.view(), nullptr);

    EXPECT_TRUE(launch());

    ASSERT_NE(director.view(), nullptr);
    EXPECT_EQ(director.view()->name, "thisGame");
    EXPECT_FALSE(director.displayStats());
    EXPECT_EQ(director.animationInterval(), 1.0 / 30);
    EXPECT_EQ(director.designSize(), (Size{960, 640}));
    EXPECT_EQ(director.visibleSize(), (Size{960, 640}));
    ASSERT_NE(director.runningScene(), nullptr);
    EXPECT_EQ(director.runningScene()->className(), "MainMenu");
    EXPECT_NE(director.runningScene()->findByName("soundButton"), nullptr);
    EXPECT_NE(Promotion::s_instance, nullptr);
    EXPECT_TRUE(director.isAnimating());
}

// The title screen is built first, so it reads "dDone" as the last run left it; then the four keys
// of the run are reset; then the title screen runs, without a fade, and its exit dialog switches
// the touch lock on as the scene becomes active. `asksForFeed`: the title screen found "dDone"
// false, asked for the feed and wrote true.
void expectLaunchOrder(const std::vector<std::string>& steps, bool asksForFeed) {
    // The full list has 11 steps, or 12 when the feed is asked for. In that case dDone appears
    // twice: true before the Java calls, then false among the resets.
    std::vector<std::string> expected = {"music_volume"};
    if (asksForFeed) expected.push_back("store dDone=true");
    for (const char* step :
         {"java getUniqueID []", "java hideAd [1]", "store downloadBigBanner=false",
          "store downloadmoreapps=false", "store dDone=false", "store exitVisible=false",
          "scene MainMenu 0", "enter MainMenu", "store touchState=true", "ready MainMenu"}) {
        expected.push_back(step);
    }
    EXPECT_EQ(steps, expected);
    for (const std::string& key : kRunKeys) {
        // The default passed is true, so a key missing from the store fails here just as one left
        // true does.
        EXPECT_FALSE(engine::store().getBool(key, true)) << key;
    }
}

// The launch's writes wait for the disk once: one commit for them all.
TEST_F(LaunchTest, BuildsTheTitleScreenThenResetsTheRunKeysThenRunsIt) {
    const std::uint64_t commits = engine::store().commits();
    ASSERT_TRUE(launch());
    expectLaunchOrder(launchSteps(), false);
    EXPECT_EQ(events("ready")[0]["t"], 0.0);
    EXPECT_EQ(engine::store().commits(), commits + 1);
}

TEST_F(LaunchTest, OnTheFirstLaunchEverTheTitleScreenWritesDDoneBeforeTheReset) {
    auto& store = engine::store();
    store.close();
    ASSERT_TRUE(store.open((dir() / "never_written.sqlite").string()));
    engine::trace().clear();
    ASSERT_TRUE(launch());
    expectLaunchOrder(launchSteps(), true);
    EXPECT_EQ(store.commits(), 1u);
}

// What a launch leaves is what the next one writes (the title screen's "dDone" is reset before
// it is stored): that launch is traced the same and does not wait for the disk at all.
TEST_F(LaunchTest, ALaunchAfterALaunchCommitsNothing) {
    ASSERT_TRUE(launch());
    Application::install(nullptr);
    relaunch();
    ASSERT_TRUE(launch());
    expectLaunchOrder(launchSteps(), true);
    EXPECT_EQ(engine::store().commits(), 0u);
}

// A launch whose commit fails (a full disk) traces none of its writes, logs each one with its
// key, and runs the title screen all the same.
TEST_F(LaunchTest, ALaunchWhoseCommitFailsReportsEachWrite) {
    auto& store = engine::store();
    store.close();
    ASSERT_TRUE(store.open((dir() / "never_written.sqlite").string()));
    engine::trace().clear();
    {
        testsupport::FileSizeLimit full(0);
        ASSERT_TRUE(launch());
    }
    EXPECT_EQ(launchSteps(),
              (std::vector<std::string>{"music_volume", "java getUniqueID []", "java hideAd [1]",
                                        "scene MainMenu 0", "enter MainMenu", "ready MainMenu"}));
    std::vector<std::string> notStored;
    for (const auto& e : events("log")) {
        const std::string msg = e["msg"];
        const auto at = msg.find("key \"");
        if (at != std::string::npos && msg.find("not stored: ") != std::string::npos) {
            notStored.push_back(msg.substr(at + 5, msg.find('"', at + 5) - at - 5));
        }
    }
    EXPECT_EQ(notStored, (std::vector<std::string>{keys::dDone, keys::downloadBigBanner,
                                                   keys::downloadmoreapps, "dDone",
                                                   keys::exitVisible, keys::touchState}));
    EXPECT_EQ(store.commits(), 0u);
    EXPECT_TRUE(store.getBool(keys::touchState, true));
    EXPECT_FALSE(store.getBool(keys::dDone, false));
}

TEST_F(LaunchTest, FirstSceneFollowsTheStoredSwitch) {
    // This write is itself a store event, hence the clearing that follows. The stored switch must
    // show in both places: volume 0.0 and the "soundOff.png" picture.
    engine::store().setBool(keys::soundState, false);
    engine::trace().clear();
    ASSERT_TRUE(launch());
    const auto volume = events("music_volume");
    ASSERT_EQ(volume.size(), 1u);
    EXPECT_EQ(volume[0]["volume"], 0.0);
    auto* button =
        dynamic_cast<MenuButton*>(engine::director().runningScene()->findByName("soundButton"));
    ASSERT_NE(button, nullptr);
    auto* picture = dynamic_cast<Sprite*>(button->normalImage());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->imageName(), "soundOff.png");
}

TEST_F(LaunchTest, AppendsTheSearchPathsInOrderAfterTheRoot) {
    ASSERT_TRUE(launch());
    EXPECT_EQ(engine::files().searchPaths(),
              (std::vector<std::string>{"Armatures/", "misc/", "scenes/", "sounds/", "starsPop/",
                                        "promotion/"}));
    // Lookups: the root first, then the paths in that order.
    auto put = [&](const std::string& name, const std::string& text) {
        gamefix::fs::create_directories((dir() / name).parent_path());
        std::ofstream(dir() / name) << text;
    };
    // Each file contains the name of its folder, so the text read back tells which copy won.
    // "twice.png" is in misc and sounds, and misc is earlier in the list; "thrice.png" is in
    // promotion and in the root, and the root wins.
    put("sounds/selection.mp3", "sounds");
    put("misc/twice.png", "misc");
    put("sounds/twice.png", "sounds");
    put("promotion/thrice.png", "promotion");
    put("thrice.png", "root");
    auto& files = engine::files();
    EXPECT_EQ(files.readText("selection.mp3"), "sounds");
    EXPECT_EQ(files.readText("twice.png"), "misc");
    EXPECT_EQ(files.readText("thrice.png"), "root");
}

TEST_F(LaunchTest, KeepsAViewThePlatformMade) {
    // The frame size differs from the 960 x 640 design size, so a launch that resized or replaced
    // this view would be noticed. The raw pointer is taken before ownership moves to the director.
    auto made = std::make_unique<View>(View{.name = "platform", .frameSize = {1280, 800}});
    View* platform = made.get();
    engine::director().setView(std::move(made));
    ASSERT_TRUE(launch());
    EXPECT_EQ(engine::director().view(), platform);
    EXPECT_EQ(platform->name, "platform");
    EXPECT_EQ(platform->frameSize, (Size{1280, 800}));
}

TEST_F(LaunchTest, UsesAPromotionClientThatExistsAlready) {
    Promotion* existing = Promotion::get();
    ASSERT_TRUE(launch());
    EXPECT_EQ(Promotion::s_instance, existing);
}

// The promotion client and the ad bridge a launch made go with its engine: the next engine (a
// relaunch, the next test) starts without them, as a new process would, and makes its own.
TEST_F(LaunchTest, ThePromotionClientAndTheAdBridgeGoWithTheEngine) {
    ASSERT_TRUE(launch());
    ASSERT_NE(Promotion::s_instance, nullptr);
    ASSERT_NE(Root::get(), nullptr);
    Application::install(nullptr);
    relaunch();
    EXPECT_EQ(Promotion::s_instance, nullptr);
    EXPECT_EQ(Root::RootObject, nullptr);
    ASSERT_TRUE(launch());
    EXPECT_NE(Promotion::s_instance, nullptr);
}

TEST_F(LaunchTest, BackgroundAndForegroundOnlyStopAndRestartTheLoop) {
    ASSERT_TRUE(launch());
    // Emptied after the launch, so that any event found below must come from the two calls.
    engine::trace().clear();
    Application* app = Application::instance();
    app->didEnterBackground();
    EXPECT_FALSE(engine::director().isAnimating());
    app->willEnterForeground();
    EXPECT_TRUE(engine::director().isAnimating());
    EXPECT_TRUE(allEvents().empty());  // no key written, no scene touched
    EXPECT_EQ(engine::director().runningScene()->className(), "MainMenu");
}

// An application object that notes which object was installed when it was destroyed.
class Witness : public Application {
public:
    // The destructor writes through this pointer, so the variable it points to must outlive the
    // object.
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
    // Kept for comparing addresses, since the unique_ptr is empty once it has been moved into
    // install.
    Application* secondRaw = second.get();
    Application::install(std::move(second));
    EXPECT_EQ(seenByOld, secondRaw);
    EXPECT_EQ(Application::instance(), secondRaw);

    minimartNativeStart();  // the game's own start hook does the same
    // Together these checks fix the order: the old object saw neither null nor itself, but the
    // object that is installed now. Clearing the slot first would give null, and destroying before
    // storing would give secondRaw.
    EXPECT_NE(seenBySecond, nullptr);
    EXPECT_NE(seenBySecond, secondRaw);
    EXPECT_EQ(seenBySecond, Application::instance());
    EXPECT_NE(dynamic_cast<AppDelegate*>(Application::instance()), nullptr);
}

}  // namespace
