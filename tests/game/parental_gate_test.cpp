// The grown-ups' check in front of the links out, met where a child meets it: the title's rate
// and more-games buttons, and the fruit shop's rating pop-up. The right three keys open the link;
// a wrong key, the cross or Back go back to playing without it; nothing below the card answers
// while it is up; with "parentalGate" false the links open at once, as they always did.
#include "common/parental_gate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/system/director.h"
#include "scenes/menu/main_menu.h"
#include "tests/game/shopping_fixture.h"

namespace {

using namespace engine;
using namespace shoptest;

const std::string kRate = std::string("url ") + MINIMART_STORE_PAGE;
const std::string kMore = std::string("url ") + MINIMART_PROMOTED_APP_PAGE;

class ParentalGateTest : public ShoppingTest {
protected:
    // The title screen as the first scene, its intro played.
    void runMenu() {
        runFirst(MainMenu::createScene());
        runUntil(1.0);
    }
    static ParentalGate* gate() {
        Node* layer =
            running() && !running()->children().empty() ? running()->children()[0].get() : nullptr;
        return layer ? ParentalGate::on(*layer) : nullptr;
    }
    static std::vector<std::string> urlsFrom(std::size_t from) {
        std::vector<std::string> out;
        for (const auto& e : eventsFrom(from, "url")) out.push_back(brief(e));
        return out;
    }
    static Vec2 keyAt(int d) { return gate()->key(d)->worldBoundingBox().center(); }
    // The card's three numbers tapped, one a frame.
    void answer() {
        const auto digits = gate()->challenge();
        for (int d : digits) tap(keyAt(d));
    }
};

// Each button out puts up a card first; the three numbers it spells open the link, and only then.
// A new card asks for new numbers.
TEST_F(ParentalGateTest, TheRightNumbersOpenTheLinkOfTheButtonThatAskedForIt) {
    runMenu();
    std::vector<std::array<int, 3>> asked;
    for (const auto& [button, url] :
         {std::pair{"rateUs", kRate}, std::pair{"moreApps", kMore}, std::pair{"rateUs", kRate}}) {
        SCOPED_TRACE(button);
        std::size_t from = mark();
        tap(centreOf(button));
        ASSERT_NE(gate(), nullptr);
        EXPECT_EQ(urlsFrom(from), std::vector<std::string>{});
        asked.push_back(gate()->challenge());
        // Shown in front of everything, the exit dialog included.
        EXPECT_GT(gate()->key(0)->globalZOrder(), 10);
        const auto digits = gate()->challenge();
        tap(keyAt(digits[0]));
        tap(keyAt(digits[1]));
        EXPECT_EQ(gate()->entered(), 2);
        EXPECT_EQ(urlsFrom(from), std::vector<std::string>{});
        tap(keyAt(digits[2]));
        EXPECT_EQ(urlsFrom(from), std::vector<std::string>{url});
        EXPECT_EQ(gate(), nullptr);
        EXPECT_EQ(runningName(), "MainMenu");
    }
    EXPECT_NE(asked[0], asked[1]);
    EXPECT_NE(asked[1], asked[2]);
}

// A wrong key, the cross and Back each send the card away without the link; Back opens no exit
// dialog on the way. Afterwards the title answers as before.
TEST_F(ParentalGateTest, AWrongKeyTheCrossOrBackGoBackToPlayingWithoutTheLink) {
    runMenu();
    const std::size_t from = mark();
    for (const char* way : {"wrong key", "cross", "back"}) {
        SCOPED_TRACE(way);
        tap(centreOf("rateUs"));
        ASSERT_NE(gate(), nullptr);
        const std::string w = way;
        if (w == "wrong key") {
            const auto digits = gate()->challenge();
            tap(keyAt(digits[0]));
            tap(keyAt((digits[1] + 1) % 10));
        } else if (w == "cross") {
            tap(gate()->closeButton()->worldBoundingBox().center());
        } else {
            back();
        }
        EXPECT_EQ(gate(), nullptr);
    }
    EXPECT_EQ(urlsFrom(from), std::vector<std::string>{});
    EXPECT_FALSE(engine::store().getBool("exitVisible", false));
    // Back reaches the exit dialog again once the card is gone.
    back();
    EXPECT_TRUE(engine::store().getBool("exitVisible", false));
}

// While the card is up it takes every touch: the play button under it does not start the game,
// the rate button under it asks no second time, and a tap beside the keys does nothing.
TEST_F(ParentalGateTest, NothingBelowTheCardAnswersWhileItIsUp) {
    runMenu();
    tap(centreOf("rateUs"));
    ASSERT_NE(gate(), nullptr);
    ParentalGate* first = gate();
    const auto digits = first->challenge();
    // On the play button, clear of the keys drawn over it.
    const Vec2 play = centreOf("playBtn") + Vec2{-60, -50};
    ASSERT_TRUE(node("playBtn")->worldBoundingBox().contains(play));
    for (int d = 0; d <= 9; ++d) ASSERT_FALSE(first->key(d)->worldBoundingBox().contains(play));
    const std::size_t from = mark();
    tap(play);
    tap(centreOf("rateUs"));
    tap(centreOf("moreApps"));
    tap({480, 600});
    frames(30);
    EXPECT_EQ(gate(), first);
    EXPECT_EQ(gate()->challenge(), digits);
    EXPECT_EQ(eventsFrom(from, "scene").size(), 0u);
    EXPECT_EQ(eventsFrom(from, "particle").size(), 0u);  // the title's hearts never came
    EXPECT_EQ(urlsFrom(from), std::vector<std::string>{});
    answer();
    EXPECT_EQ(urlsFrom(from), std::vector<std::string>{kRate});
}

// The fruit shop's rate button closes its pop-up and lets the shop go on at once, as before; the
// store page waits for the card.
TEST_F(ParentalGateTest, TheFruitShopsRateButtonAsksFirst) {
    const int k = vegnFruits().popupAfter();
    open(vegnFruits());
    playUpTo(k - 1);
    ASSERT_GT(waitForTurn(k), 0);
    const double dropped = dropAtOnce(k);
    runUntil(dropped + 1 + vegnFruits().item(k).secondPause);
    ASSERT_TRUE(ratePopup()->isVisible());
    const std::size_t from = mark();
    tap(centreOf("rateUs"));
    EXPECT_FALSE(ratePopup()->isVisible());
    ASSERT_NE(gate(), nullptr);
    EXPECT_EQ(urlsFrom(from), std::vector<std::string>{});
    answer();
    EXPECT_EQ(urlsFrom(from), std::vector<std::string>{kRate});
    EXPECT_GT(waitForTurn(k + 1), 0);
}

// With the key false, as an activity with a gate of its own writes it, every link opens at once
// and no card is made: the title's rate button traces exactly what it always did.
TEST_F(ParentalGateTest, OffTheLinksOpenAtOnce) {
    engine::store().setBool("parentalGate", false);
    runMenu();
    const std::size_t from = mark();
    tap(centreOf("rateUs"));
    EXPECT_EQ(gate(), nullptr);
    EXPECT_EQ(briefsFrom(from, {"log", "touch", "frame"}),
              (std::vector<std::string>{"effect sounds/selection.mp3",
                                        "particle particles/playHeart.plist", "stop_effects",
                                        "effect sounds/selection.mp3", kRate}));
}

}  // namespace
