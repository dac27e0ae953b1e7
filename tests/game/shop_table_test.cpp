// The shop tables: the three compiled-in documents are whole (the scene tests derive their cases
// from them, so an empty table would leave them nothing to check), a row's columns and their
// defaults, and bad documents, each one log line and an empty table.
#include "scenes/shopping/shop_table.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "scenes/shopping/crockery_shopping.h"
#include "scenes/shopping/grocery_shopping.h"
#include "scenes/shopping/vegn_fruits_shopping.h"
#include "tests/support/log_lines.h"

namespace {

class ShopTable : public LogLinesTest {};

// A shop of two items, with `item2` as the second row, `burst` as its lastDropBurst and `extra`
// added to the shop's fields.
std::string shopText(const std::string& item2, const std::string& burst = "atCompletion",
                     const std::string& extra = "") {
    return R"({"scene": "S", "layout": "s.csb", "startVoice": "start.mp3", "voices": ["a", "b"],
               "home": [1, 2], "sound": [3, 4], "next": [5, 6], "hand": [7, 8],
               "nextScene": "T", "dropSoundAfter": 0.75, "secondPause": 1.25,
               "lastDropBurst": ")" +
           burst + "\"" + extra + R"(, "items": [
               {"start": [10.5, 20], "voice": 2, "pauseFrame": 30, "dropSound": 4,
                "secondPause": 1.5, "raise": true, "cover": "c", "flipAfter": true,
                "handAfter": [40, 50], "cartAfter": [60, 70], "popupAfter": true},
               )" +
           item2 + "]}";
}

// Holds only the four columns that have no default here, and no "after" steps, which the last row
// of a shop may not have.
const std::string kPlainItem = R"({"start": [1, 1], "voice": 1, "pauseFrame": 2, "dropSound": 0})";

TEST_F(ShopTable, TheThreeShopsAreWholeAndNameTheirScenes) {
    // A table that does not read comes out empty, without its scene's name.
    struct Case {
        const ShoppingData& table;
        std::string_view scene;
    };
    for (const Case& c : {Case{groceryTable(), GamePlaySceneGroceryShopping::kClassName},
                          Case{vegnFruitsTable(), GamePlaySceneVegnFruitsShopping::kClassName},
                          Case{crockeryTable(), GamePlaySceneCrockeryShopping::kClassName}}) {
        SCOPED_TRACE(std::string(c.scene));
        EXPECT_EQ(c.table.scene, c.scene);
        EXPECT_FALSE(c.table.items.empty());
    }
    EXPECT_EQ(logs(), std::vector<std::string>{});
}

TEST_F(ShopTable, ARowHoldsItsColumnsAndTheStepsItLeavesOutAreOff) {
    const ShoppingData d =
        parseShopTable(shopText(kPlainItem, "atCompletion", R"(, "completionLoop": "happy",
                                                    "zAtStart": {"trail": 2})"),
                       "test");
    EXPECT_EQ(logs(), std::vector<std::string>{});
    EXPECT_EQ(d.scene, "S");
    EXPECT_EQ(d.nextTarget, "T");
    EXPECT_EQ(d.hand, (engine::Vec2{7, 8}));
    EXPECT_EQ(d.lastDropBurst, LastDropBurst::atCompletion);
    EXPECT_EQ(d.completionLoop, "happy");
    EXPECT_EQ(d.zAtStart, (std::map<std::string, int>{{"trail", 2}}));
    ASSERT_EQ(d.items.size(), 2u);

    const ShoppingItem& full = d.items[0];
    EXPECT_EQ(full.start, (engine::Vec2{10.5f, 20}));
    EXPECT_EQ(full.voice, "b");  // voices are numbered from 1
    EXPECT_EQ(full.pauseFrame, 30);
    EXPECT_EQ(full.dropSound, 4);
    EXPECT_FLOAT_EQ(full.secondPause, 1.5f);
    EXPECT_TRUE(full.raise);
    EXPECT_EQ(full.cover, "c");
    EXPECT_TRUE(full.flipAfter);
    EXPECT_EQ(full.handAfter, (engine::Vec2{40, 50}));
    EXPECT_EQ(full.cartAfter, (engine::Vec2{60, 70}));
    EXPECT_TRUE(full.popupAfter);

    const ShoppingItem& plain = d.items[1];
    EXPECT_EQ(plain.voice, "a");
    EXPECT_DOUBLE_EQ(d.dropSoundAfter, 0.75);
    EXPECT_DOUBLE_EQ(plain.secondPause, 1.25);  // the shop's
    EXPECT_FALSE(plain.raise);
    EXPECT_EQ(plain.cover, "");
    EXPECT_FALSE(plain.flipAfter);
    EXPECT_FALSE(plain.handAfter);
    EXPECT_FALSE(plain.cartAfter);
    EXPECT_FALSE(plain.popupAfter);
}

TEST_F(ShopTable, ABadDocumentGivesAnEmptyTableAndOneLineNamingTheShopAndTheProblem) {
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"{\"scene\": ", "shop test: the table is not JSON"},
        {"[1, 2]", "shop test: not a JSON object"},
        {shopText(kPlainItem, "never"),
         "shop test: lastDropBurst \"never\" is neither withDropSound nor atCompletion"},
        {shopText(R"({"start": [1, 1], "voice": 1, "pauseFrame": 2})"),
         "shop test: item 2: no \"dropSound\""},
        {shopText(R"({"start": [1, 1], "voice": 3, "pauseFrame": 2, "dropSound": 0})"),
         "shop test: item 2: voice 3 is not one of the 2 voices"},
        {shopText(R"({"start": [1], "voice": 1, "pauseFrame": 2, "dropSound": 0})"),
         "shop test: item 2: start is not [x, y]"},
        {shopText(R"({"start": [1, 1], "voice": 1, "pauseFrame": 2.5, "dropSound": 0})"),
         "shop test: item 2: pauseFrame is not a whole number"},
        {shopText(R"({"start": [1, 1], "voice": 1, "pauseFrame": 2, "dropSound": 0,
                      "secondPause": -1})"),
         "shop test: item 2: secondPause is not a number of seconds"},
        // A misspelt step would be left out without a word.
        {shopText(R"({"start": [1, 1], "voice": 1, "pauseFrame": 2, "dropSound": 0,
                      "flipafter": true})"),
         "shop test: item 2: unknown key \"flipafter\""},
        // The last chain ends in completion: there is no next turn for these to come before.
        {shopText(R"({"start": [1, 1], "voice": 1, "pauseFrame": 2, "dropSound": 0,
                      "handAfter": [1, 2]})"),
         "shop test: item 2: the last item has steps before a next turn, which it does not have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine::trace().clear();
        const ShoppingData d = parseShopTable(c.text, "test");
        EXPECT_TRUE(d.items.empty());
        EXPECT_EQ(d.scene, "");
        EXPECT_EQ(logs(), std::vector<std::string>{c.line});
    }
}

}  // namespace
