/*
 * Feeds made-up touches into the shared event dispatcher and checks which button callbacks fire,
 * which button looks held and which touches get past the menu. In the fixture's tests a touch goes
 * in through `events` and shows up either in `pressedBy`, by way of the button's callback, or in
 * `belowBegan`, by way of a listener behind the menu. The dispatcher and the store of removed
 * nodes outlive a single test, so the fixture empties them around each one. The last test uses no
 * tree and builds its buttons from image files.
 */
#include "engine/graph/menu.h"
#include "engine/system/engine.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/sprite.h"
#include "test_images.h"

namespace {

using engine::Menu;
using engine::MenuButton;
using engine::Node;
using engine::Vec2;

// A plain node of a given size standing in for an image.
std::unique_ptr<Node> image(float w, float h, const std::string& name) {
    auto n = std::make_unique<Node>();
    n->setContentSize({w, h});
    n->setName(name);
    return n;
}

// A running root holding one menu, moved to (200, 0); its button is 80 x 40 centred at (100, 100)
// in the menu's space, so (260..340, 80..120) on the screen. A listener below the menu logs the
// touches that reach it.
class MenuTest : public ::testing::Test {
protected:
    // Entering the root comes after the tree is built and is what makes the menu start listening;
    // without it no touch would reach the button.
    void SetUp() override {
        engine::setLogQuiet(true);
        events.removeAll();
        root = std::make_unique<Node>();
        auto b = std::make_unique<MenuButton>(
            image(80, 40, "normal"), image(80, 40, "pressed"),
            [this](MenuButton* sender) { pressedBy.push_back(sender); });
        b->placeAt({100, 100});
        // The plain pointer has to be taken here, because the next line moves the button's
        // ownership into the menu.
        button = b.get();
        menu = root->addChild(std::make_unique<Menu>(std::move(b)));
        menu->placeAt({200, 0});
        engine::TouchListener l;
        // Returning false leaves the touch unclaimed, so this listener counts beginnings without
        // affecting how the touch goes on.
        l.onBegan = [this](const engine::Touch&) {
            ++belowBegan;
            return false;
        };
        events.addTouchListenerFixed(std::move(l), 1);
        root->onEnter();
    }
    void TearDown() override {
        // The listener captures the fixture, so it must not stay in the dispatcher after the test.
        // Nodes a test has removed no longer belong to `root`, which is why they need the separate
        // collection at the end.
        events.removeAll();
        root.reset();
        Node::collectRemoved();
    }

    // Looks at the flag and both images together, so a half-switched button passes neither this
    // check nor `normalLook`. It needs a button that has a pressed image.
    bool pressedLook() const {
        return button->isSelected() && button->pressedImage()->isVisible() &&
               !button->normalImage()->isVisible();
    }
    bool normalLook() const {
        return !button->isSelected() && !button->pressedImage()->isVisible() &&
               button->normalImage()->isVisible();
    }

    engine::EventDispatcher& events = engine::events();
    std::unique_ptr<Node> root;
    // Neither pointer owns its node: the tree does. They stay valid after a removal, but only
    // until `Node::collectRemoved` runs.
    Menu* menu = nullptr;
    MenuButton* button = nullptr;
    std::vector<MenuButton*> pressedBy;
    int belowBegan = 0;
};

// `kOn` is the button's centre (200 + 100 = 300), `kOnEdge` is exactly its top right corner and
// `kOff` lies 60 to the right of its edge.
const Vec2 kOn{300, 100}, kOnEdge{340, 120}, kOff{400, 100};

// The button is given no size of its own; it takes the image's. It is placed by its centre, so its
// left edge on the screen is 200 + 100 - 40 = 260 and its bottom 100 - 20 = 80.
TEST_F(MenuTest, ButtonTakesItsSizeAndPlacesItsImages) {
    EXPECT_EQ(button->contentSize(), (engine::Size{80, 40}));
    EXPECT_EQ(button->worldBoundingBox(), (engine::Rect{{260, 80}, {80, 40}}));
    EXPECT_EQ(button->normalImage()->worldBoundingBox(), button->worldBoundingBox());
    EXPECT_TRUE(normalLook());
}

TEST_F(MenuTest, PressFiresWhenLiftedOnTheButton) {
    events.touchBegan(0, kOn);
    EXPECT_TRUE(pressedLook());
    EXPECT_TRUE(pressedBy.empty());  // not before the finger is lifted
    // The corner point itself counts as on the button, so neither the move nor the lift there
    // loses the press.
    events.touchMoved(0, kOnEdge);
    EXPECT_TRUE(pressedLook());
    events.touchEnded(0, kOnEdge);
    EXPECT_EQ(pressedBy, (std::vector<MenuButton*>{button}));
    EXPECT_TRUE(normalLook());
    EXPECT_EQ(belowBegan, 0);  // swallowed
}

TEST_F(MenuTest, SelectionFollowsTheFinger) {
    enum Phase { Move, End, Cancel };
    struct Step {
        Phase phase;
        Vec2 at;
        bool selectedAfter;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::size_t presses;
    };
    const Case cases[] = {
        {"slide off and lift", {{Move, kOff, false}, {End, kOff, false}}, 0},
        {"slide off and back", {{Move, kOff, false}, {Move, kOn, true}, {End, kOn, false}}, 1},
        {"lifted off after staying on", {{Move, kOn, true}, {End, kOff, false}}, 0},
        {"cancelled on the button", {{Move, kOn, true}, {Cancel, kOn, false}}, 0},
    };
    // Each case begins with a touch on the button. In "lifted off after staying on" no move
    // reports the finger leaving, so the menu has to test the point of the lift itself and not
    // rely on the last selection.
    for (const Case& c : cases) {
        pressedBy.clear();
        events.touchBegan(0, kOn);
        for (const Step& s : c.steps) {
            if (s.phase == Move) events.touchMoved(0, s.at);
            if (s.phase == End) events.touchEnded(0, s.at);
            if (s.phase == Cancel) events.touchCancelled(0, s.at);
            EXPECT_EQ(s.selectedAfter ? pressedLook() : normalLook(), true) << c.what;
        }
        EXPECT_EQ(pressedBy.size(), c.presses) << c.what;
    }
    // The count is not reset between cases, so zero means that the beginning of each case was
    // swallowed.
    EXPECT_EQ(belowBegan, 0);
}

TEST_F(MenuTest, UnpressableMenusAndButtonsLetTouchesThrough) {
    // The panel stays at the origin, so a menu moved into it keeps its place on the screen and
    // `kOn` still hits the button.
    Node* panel = root->addChild(std::make_unique<Node>());
    struct Case {
        const char* what;
        // Plain function pointers cannot capture, so the nodes a case works on are passed in as
        // arguments.
        void (*make)(Menu*, MenuButton*, Node*);
        void (*undo)(Menu*, MenuButton*, Node*);
    };
    const Case cases[] = {
        {"menu disabled", [](Menu* m, MenuButton*, Node*) { m->setEnabled(false); },
         [](Menu* m, MenuButton*, Node*) { m->setEnabled(true); }},
        {"menu hidden", [](Menu* m, MenuButton*, Node*) { m->setVisible(false); },
         [](Menu* m, MenuButton*, Node*) { m->setVisible(true); }},
        {"button disabled", [](Menu*, MenuButton* b, Node*) { b->setEnabled(false); },
         [](Menu*, MenuButton* b, Node*) { b->setEnabled(true); }},
        {"button hidden", [](Menu*, MenuButton* b, Node*) { b->setVisible(false); },
         [](Menu*, MenuButton* b, Node*) { b->setVisible(true); }},
        {"an ancestor hidden",
         [](Menu* m, MenuButton*, Node* p) {
             // Detaching hands over ownership without destroying the menu. The undo step just
             // shows the panel again; the menu stays inside it.
             p->addChild(m->detachFromParent());
             p->setVisible(false);
         },
         [](Menu*, MenuButton*, Node* p) { p->setVisible(true); }},
    };
    for (const Case& c : cases) {
        belowBegan = 0;
        c.make(menu, button, panel);
        events.touchBegan(0, kOn);
        EXPECT_TRUE(normalLook()) << c.what;
        events.touchEnded(0, kOn);
        EXPECT_TRUE(pressedBy.empty()) << c.what;
        EXPECT_EQ(belowBegan, 1) << c.what;  // not claimed, so not swallowed
        c.undo(menu, button, panel);
        // The same touch works once undone: the case, not the fixture, made the difference.
        events.touchBegan(0, kOn);
        // This press is swallowed as usual, so `belowBegan` stays at 1 until the next case resets
        // it.
        events.touchEnded(0, kOn);
        EXPECT_EQ(pressedBy.size(), 1u) << c.what;
        pressedBy.clear();
    }
}

// Disabling the menu drops the held touch for good. Enabling it again before the lift does not
// bring the press back, so the callback stays silent.
TEST_F(MenuTest, DisablingWhileHeldLetsGo) {
    events.touchBegan(0, kOn);
    menu->setEnabled(false);
    EXPECT_TRUE(normalLook());
    menu->setEnabled(true);
    events.touchEnded(0, kOn);
    EXPECT_TRUE(pressedBy.empty());
}

TEST_F(MenuTest, TopmostButtonWinsAndSelectionMovesBetweenButtons) {
    std::vector<std::string> pressed;
    // The callback outlives this call, so it keeps its own copy of `name`; `pressed` is shared by
    // reference and lives as long as the test body.
    auto make = [&](const std::string& name, Vec2 at) {
        auto b = std::make_unique<MenuButton>(
            image(80, 40, name), nullptr,
            [&pressed, name](MenuButton*) { pressed.push_back(name); });
        b->placeAt(at);
        return b;
    };
    MenuButton* over = menu->addButton(make("over", {120, 100}), 1);  // overlaps the right half
    MenuButton* far = menu->addButton(make("far", {300, 100}));

    // On the screen "over" spans x 280 to 360 and the fixture's button 260 to 340, so x = 310 lies
    // in both and the higher z order decides.
    events.touchBegan(0, kOn + Vec2{10, 0});  // in both: "over" is drawn on top
    EXPECT_TRUE(over->isSelected());
    EXPECT_FALSE(button->isSelected());
    EXPECT_TRUE(over->normalImage()->isVisible());  // no pressed image: the normal one stays
    // "far" spans x 460 to 540. The finger never began there, yet sliding onto it selects it, and
    // the lift fires its callback instead of the one for "over".
    events.touchMoved(0, {500, 100});
    EXPECT_FALSE(over->isSelected());
    EXPECT_TRUE(far->isSelected());
    events.touchEnded(0, {500, 100});
    EXPECT_EQ(pressed, (std::vector<std::string>{"far"}));
    EXPECT_TRUE(pressedBy.empty());
}

// The menu follows one touch id at a time. The second finger is not claimed, so it reaches the
// listener below, and lifting it must not end the first finger's press.
TEST_F(MenuTest, OneFingerAtATime) {
    events.touchBegan(0, kOn);
    events.touchBegan(1, kOn);  // a second finger on the held button goes below
    EXPECT_EQ(belowBegan, 1);
    events.touchEnded(1, kOn);
    EXPECT_TRUE(pressedLook());
    events.touchEnded(0, kOn);
    EXPECT_EQ(pressedBy.size(), 1u);
}

TEST_F(MenuTest, ListensOnlyWhileInTheRunningTree) {
    // The count includes the fixture's own listener, so one less after the exit means that the
    // menu has taken back exactly its own.
    const std::size_t running = events.size();
    root->onExit();
    EXPECT_EQ(events.size(), running - 1);
    events.touchBegan(0, kOn);
    events.touchEnded(0, kOn);
    root->onEnter();
    EXPECT_EQ(events.size(), running);
    events.touchBegan(0, kOn);
    events.touchEnded(0, kOn);
    EXPECT_EQ(pressedBy.size(), 1u);

    // Exiting while held: the press is dropped, the button let go.
    events.touchBegan(0, kOn);
    // Removal takes the menu out of the running tree but leaves it alive until collection, so the
    // button can still be examined on the next line.
    menu->removeFromParent();
    EXPECT_TRUE(normalLook());
    events.touchEnded(0, kOn);
    EXPECT_EQ(pressedBy.size(), 1u);
    EXPECT_EQ(events.size(), running - 1);
}

TEST_F(MenuTest, HeldButtonDestroyedMidTouchIsForgotten) {
    events.touchBegan(0, kOn);
    // The menu still has this button as the held one, so it must forget it before the move and the
    // lift arrive. From the collection on, `button` dangles and the test no longer touches it.
    button->removeFromParent();
    Node::collectRemoved();  // gone for good while the finger is still down
    events.touchMoved(0, kOff);
    events.touchEnded(0, kOn);
    EXPECT_TRUE(pressedBy.empty());
}

// What the game's buttons do: switch scenes from the callback, or swap the button's own images.
TEST_F(MenuTest, CallbacksMayTearDownTheMenuOrSwapImages) {
    // Replaces the fixture's callback, so each press is recorded once. It clears the listeners
    // while the dispatcher is still delivering the lift.
    button->setCallback([this](MenuButton* sender) {
        pressedBy.push_back(sender);
        events.removeAll();
        root->removeAllChildren();  // the old scene's content goes, the menu with it
        sender->setEnabled(false);  // still alive until the frame ends
    });
    events.touchBegan(0, kOn);
    events.touchEnded(0, kOn);
    EXPECT_EQ(pressedBy.size(), 1u);
    // The menu and its button are destroyed here. The touches that follow find no listener, so the
    // count stays at 1.
    Node::collectRemoved();
    events.touchBegan(0, kOn);
    events.touchEnded(0, kOn);
    EXPECT_EQ(pressedBy.size(), 1u);
    EXPECT_EQ(events.size(), 0u);
}

TEST_F(MenuTest, SwappingImagesFromTheCallback) {
    button->setCallback([](MenuButton* sender) {
        sender->setNormalImage(image(50, 50, "off"));
        sender->setPressedImage(image(50, 50, "off"));
    });
    // Taken before the press, so that replaced images which were never destroyed would show up as
    // a higher count.
    const std::size_t nodes = Node::liveCount();
    events.touchBegan(0, kOn);
    events.touchEnded(0, kOn);
    EXPECT_EQ(button->contentSize(), (engine::Size{50, 50}));
    EXPECT_EQ(button->normalImage()->name(), "off");
    // The two images are the button's children; a swap that left an old one attached would give
    // more than two.
    EXPECT_EQ(button->children().size(), 2u);
    EXPECT_TRUE(normalLook());
    Node::collectRemoved();
    EXPECT_EQ(Node::liveCount(), nodes);  // two new images, the two old ones destroyed
    // The button keeps its centre at (300, 100), so it now spans y 75 to 125 instead of 80 to 120,
    // and the touch lands on its new top edge.
    events.touchBegan(0, {300, 125});     // inside the new 50 x 50, outside the old 80 x 40
    EXPECT_TRUE(pressedLook());
}

TEST(MenuButtonFiles, SpritesFromImageFilesAndMissingOnes) {
    engine::setLogQuiet(true);
    testimg::ImageDir dir("menu_test");
    testimg::writePng(dir / "menu_test_on.png", 64, 32, [](int, int) { return testimg::kRed; });
    testimg::writePng(dir / "menu_test_down.png", 64, 32, [](int, int) { return testimg::kBlue; });

    auto b = std::make_unique<MenuButton>("menu_test_on.png", "menu_test_down.png", nullptr);
    EXPECT_EQ(b->contentSize(), (engine::Size{64, 32}));
    auto* normal = dynamic_cast<engine::Sprite*>(b->normalImage());
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->imageName(), "menu_test_on.png");
    // A centred sprite is moved to cover the button's content rectangle.
    EXPECT_EQ(normal->boundingBox(), (engine::Rect{{0, 0}, {64, 32}}));

    // Records log lines in memory so they can be counted even though logging is quiet.
    engine::trace().openMemory();
    auto missing =
        std::make_unique<MenuButton>("menu_test_none.png", "menu_test_down.png", nullptr);
    const auto logs = engine::trace().events("log");
    engine::trace().close();
    // The size follows the normal image alone: the pressed image loads at 64 x 32, yet the button
    // stays empty. One log line is expected, since just one of the two files is missing.
    EXPECT_EQ(missing->contentSize(), (engine::Size{0, 0}));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0]["msg"].get<std::string>().find("menu_test_none.png"), std::string::npos);
    missing->activate();  // no callback set: nothing happens
}

}  // namespace
