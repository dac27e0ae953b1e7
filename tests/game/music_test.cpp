#include "common/music.h"

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/keys.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/menu.h"
#include "engine/graph/scene.h"
#include "engine/graph/sprite.h"
#include "engine/system/engine.h"
#include "tests/game/fixture.h"

namespace {

using namespace engine;

// The picture a button shows when not pressed, and the one it shows pressed.
std::string normalPicture(const MenuButton* button) {
    auto* sprite = dynamic_cast<const Sprite*>(button->normalImage());
    return sprite ? sprite->imageName() : "<not a sprite>";
}
std::string pressedPicture(const MenuButton* button) {
    auto* sprite = dynamic_cast<const Sprite*>(button->pressedImage());
    return sprite ? sprite->imageName() : "<not a sprite>";
}

// A running scene with a bare layer; the sound pictures are real 64 x 64 PNG files and the music
// a file the headless backend can "play".
class MusicTest : public gamefix::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        writeImage("soundOn.png", 64, 64);
        writeImage("soundOff.png", 64, 64);
        std::ofstream(dir() / "bg.mp3") << "not decoded headless";
        auto scene = std::make_unique<Scene>();
        layer = scene->addChild(std::make_unique<Layer>());
        layer->init();
        engine::director().runWithScene(std::move(scene));
    }

    // Stores the switch (or leaves it unset), then clears the trace.
    static void storeSound(std::optional<bool> on) {
        if (on) engine::store().setBool(keys::soundState, *on);
        engine::trace().clear();
    }
    // A finger down and up on a point, one frame each.
    void tap(Vec2 at) {
        engine::director().queueTouch(TouchPhase::began, 0, at);
        frames(1);
        engine::director().queueTouch(TouchPhase::ended, 0, at);
        frames(1);
    }
    static std::vector<double> volumes() {
        std::vector<double> out;
        for (const auto& e : events("music_volume")) out.push_back(e["volume"].get<double>());
        return out;
    }

    Layer* layer = nullptr;
};

TEST_F(MusicTest, BuildReadsTheSwitchAndSetsTheVolume) {
    struct Case {
        std::optional<bool> stored;
        bool on;
        double volume;
    };
    for (const Case c :
         {Case{std::nullopt, true, 1.0}, Case{true, true, 1.0}, Case{false, false, 0.0}}) {
        SCOPED_TRACE(c.stored ? (*c.stored ? "stored on" : "stored off") : "nothing stored");
        storeSound(c.stored);
        Music music;
        EXPECT_EQ(music.musicOn(), c.on);
        EXPECT_EQ(volumes(), std::vector<double>{c.volume});
        EXPECT_FLOAT_EQ(engine::audio().backgroundMusicVolume(), c.volume);

        // Music only while the switch is on; effects whatever it says.
        music.playbackGroundMusic("sounds/bg.mp3");
        const auto started = events("music");
        ASSERT_EQ(started.size(), c.on ? 1u : 0u);
        if (c.on) {
            EXPECT_EQ(started[0]["path"], "sounds/bg.mp3");
            EXPECT_EQ(started[0]["loop"], true);
        }
        music.playEffect("sounds/tap.mp3", false);
        music.playEffect("sounds/hum.mp3", true);
        const auto effects = events("effect");
        ASSERT_EQ(effects.size(), 2u);
        EXPECT_EQ(effects[0]["path"], "sounds/tap.mp3");
        EXPECT_EQ(effects[0]["loop"], false);
        EXPECT_EQ(effects[1]["loop"], true);
        // Storing and reading is all the service does with the switch: it writes nothing itself.
        EXPECT_TRUE(events("store").empty());
    }
}

TEST_F(MusicTest, SoundButtonShowsTheSwitchInItsOwnMenu) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        storeSound(on);
        Music music;
        music.addSoundButton(50, 70, layer);
        Menu* menu = music.soundMenu();
        MenuButton* button = music.soundButton();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(menu->parent(), layer);
        EXPECT_EQ(menu->name(), "soundMenu");
        EXPECT_EQ(menu->localZOrder(), 1);
        EXPECT_EQ(menu->position(), (Vec2{0, 0}));
        EXPECT_EQ(button->parent(), menu);
        EXPECT_EQ(button->name(), "soundButton");
        EXPECT_EQ(button->position(), (Vec2{50, 70}));
        const std::string picture = on ? "soundOn.png" : "soundOff.png";
        EXPECT_EQ(normalPicture(button), picture);
        EXPECT_EQ(pressedPicture(button), picture);
        EXPECT_EQ(button->contentSize(), (Size{64, 64}));
        // Built quietly: making and placing the button is no "move" of the game's.
        EXPECT_TRUE(events("move").empty());
        menu->removeFromParent();
    }
}

TEST_F(MusicTest, TappingTheButtonFlipsTheSwitchOnlyWhileTheTouchLockIsOn) {
    struct Case {
        const char* what;
        bool musicOn;
        std::optional<bool> lock;  // "touchState"; unset reads as on
        bool flips;
    };
    const Case cases[] = {
        // Keys are never deleted: the cases with no lock stored come first.
        {"on, lock unset", true, std::nullopt, true},
        {"off, lock unset", false, std::nullopt, true},
        {"on, lock on", true, true, true},
        {"off, lock on", false, true, true},
        {"on, lock off", true, false, false},
        {"off, lock off", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.lock) engine::store().setBool(keys::touchState, *c.lock);
        storeSound(c.musicOn);
        Music music;
        music.playbackGroundMusic("bg.mp3");  // what a scene does on entering
        music.addSoundButton(100, 100, layer);
        MenuButton* button = music.soundButton();
        engine::trace().clear();

        tap({110, 90});  // inside the 64 x 64 button centred on (100, 100)

        const bool nowOn = c.flips ? !c.musicOn : c.musicOn;
        EXPECT_EQ(music.musicOn(), nowOn);
        EXPECT_EQ(normalPicture(button), nowOn ? "soundOn.png" : "soundOff.png");
        EXPECT_EQ(pressedPicture(button), nowOn ? "soundOn.png" : "soundOff.png");
        EXPECT_EQ(engine::store().getBool(keys::soundState, true), nowOn);
        const auto written = stores(keys::soundState);
        if (c.flips) {
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(written[0]["value"], nowOn);
            EXPECT_EQ(volumes(), std::vector<double>{nowOn ? 1.0 : 0.0});
        } else {
            EXPECT_TRUE(written.empty());
            EXPECT_TRUE(volumes().empty());
        }
        // Switching on starts the track again from its beginning; switching off only mutes it.
        const auto started = events("music");
        if (c.flips && nowOn) {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0]["path"], "bg.mp3");
            EXPECT_EQ(started[0]["loop"], true);
        } else {
            EXPECT_TRUE(started.empty());
        }
        EXPECT_EQ(engine::audio().isBackgroundMusicPlaying(), c.musicOn || nowOn);
        EXPECT_TRUE(stores(keys::touchState).empty());

        // The press animation runs whatever the lock: down to 0.8 in 0.2 s, back to 1 in 0.2 s,
        // cubic in and out (half way in time is half way in scale). It starts at the finger's
        // release, so its time counts from that frame on.
        EXPECT_FLOAT_EQ(button->scaleX(), 1.0f);
        frames(3);
        EXPECT_NEAR(button->scaleX(), 0.9, 1e-4);
        frames(3);
        EXPECT_NEAR(button->scaleX(), 0.8, 1e-4);
        EXPECT_NEAR(button->scaleY(), 0.8, 1e-4);
        frames(3);
        EXPECT_NEAR(button->scaleX(), 0.9, 1e-4);
        frames(3);
        EXPECT_FLOAT_EQ(button->scaleX(), 1.0f);
        EXPECT_EQ(button->runningActionCount(), 0u);

        music.soundMenu()->removeFromParent();
        engine::audio().stopBackgroundMusic();
    }
}

TEST_F(MusicTest, TwoTapsComeBackToWhereTheyStarted) {
    storeSound(false);
    Music music;
    music.addSoundButton(100, 100, layer);
    engine::trace().clear();
    tap({100, 100});
    frames(15);
    tap({100, 100});
    EXPECT_FALSE(music.musicOn());
    EXPECT_EQ(normalPicture(music.soundButton()), "soundOff.png");
    const auto written = stores(keys::soundState);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]["value"], true);
    EXPECT_EQ(written[1]["value"], false);
    EXPECT_EQ(volumes(), (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(events("music").size(), 1u);
}

TEST_F(MusicTest, CallbackTogglesOnlyForItsOwnButton) {
    storeSound(true);
    Music music, other;
    music.addSoundButton(100, 100, layer);
    other.addSoundButton(300, 100, layer);
    engine::trace().clear();

    music.menuSoundCallback(nullptr);
    music.menuSoundCallback(other.soundButton());
    music.menuSoundCallback(layer);
    EXPECT_TRUE(music.musicOn());
    EXPECT_TRUE(events("store").empty());
    EXPECT_EQ(music.soundButton()->runningActionCount(), 0u);

    music.menuSoundCallback(music.soundButton());
    EXPECT_FALSE(music.musicOn());
    EXPECT_EQ(stores(keys::soundState).size(), 1u);
    EXPECT_TRUE(other.musicOn());  // the other service's switch is its own
}

TEST_F(MusicTest, HiddenButtonIgnoresTouchesUntilShownAgain) {
    storeSound(true);
    Music music;
    engine::trace().clear();
    // Before the button exists both calls do nothing.
    music.hideSoundBtn();
    music.showSoundBtn();
    EXPECT_TRUE(allEvents().empty());

    music.addSoundButton(100, 100, layer);
    music.hideSoundBtn();
    EXPECT_FALSE(music.soundMenu()->isVisible());
    EXPECT_FALSE(music.soundMenu()->isEnabled());
    const auto hidden = events("visible");
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0]["node"], "soundMenu");
    EXPECT_EQ(hidden[0]["visible"], false);
    tap({100, 100});
    EXPECT_TRUE(music.musicOn());
    EXPECT_TRUE(events("store").empty());

    // Visible but disabled still ignores touches: hiding disables the menu, not only the look.
    music.soundMenu()->setVisible(true);
    tap({100, 100});
    EXPECT_TRUE(music.musicOn());
    music.soundMenu()->setVisible(false);

    music.showSoundBtn();
    EXPECT_TRUE(music.soundMenu()->isVisible());
    EXPECT_TRUE(music.soundMenu()->isEnabled());
    tap({100, 100});
    EXPECT_FALSE(music.musicOn());
}

TEST_F(MusicTest, ShakeSwingsForeverRelativeToWhereTheNodeIs) {
    Music music;
    Node* hand = layer->addChild(std::make_unique<Node>(), 5, "hand");
    hand->placeAt({100, 100});
    music.shakeNode(hand, 1, -10, 0.4);
    struct Mark {
        double t;
        Vec2 at;
    };
    for (const Mark m : {Mark{0.2, {100.5f, 95}}, Mark{0.4, {101, 90}}, Mark{0.8, {100, 100}},
                         Mark{1.2, {101, 90}}, Mark{1.6, {100, 100}}, Mark{1.8, {100.5f, 95}}}) {
        SCOPED_TRACE(m.t);
        runUntil(m.t);
        EXPECT_NEAR(hand->position().x, m.at.x, 1e-3);
        EXPECT_NEAR(hand->position().y, m.at.y, 1e-3);
    }
    // The game puts the node elsewhere half way through a swing: the swing goes on from there.
    hand->setPosition({200, 300});
    for (const Mark m : {Mark{2.0, {200.5f, 295}}, Mark{2.4, {199.5f, 305}},
                         Mark{2.8, {200.5f, 295}}, Mark{3.2, {199.5f, 305}}}) {
        SCOPED_TRACE(m.t);
        runUntil(m.t);
        EXPECT_NEAR(hand->position().x, m.at.x, 1e-3);
        EXPECT_NEAR(hand->position().y, m.at.y, 1e-3);
    }
    EXPECT_EQ(hand->runningActionCount(), 1u);
    // Only the game's own placement is traced, never a step of the swing.
    EXPECT_EQ(events("move").size(), 1u);
}

}  // namespace
