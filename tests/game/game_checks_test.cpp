// The monkey's rule for the shops, over a shop's flags: one item's turn at a time, and an item in
// a finger only while it is its turn.
#include "app/game_checks.h"

#include <gtest/gtest.h>

namespace {

TEST(GameChecks, AShopHasAtMostOneItemEnabledAndHoldsOnlyAnEnabledOne) {
    struct Case {
        const char* what;
        std::vector<bool> enabled, held;
        const char* broken;  // part of the message, or null when the flags are fine
    };
    const Case cases[] = {
        {"none enabled (intro, drop chain, pop-up)", {0, 0, 0}, {0, 0, 0}, nullptr},
        {"one enabled", {0, 1, 0}, {0, 0, 0}, nullptr},
        {"the enabled one held", {0, 1, 0}, {0, 1, 0}, nullptr},
        {"two enabled", {1, 0, 1}, {0, 0, 0}, "2 items are enabled at once"},
        {"held after its turn", {0, 0, 0}, {1, 0, 0}, "item 1 is held but not enabled"},
        {"held while another's turn", {0, 0, 1}, {0, 1, 0}, "item 2 is held but not enabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problem = checkShopItems("Shop", c.enabled, c.held);
        if (!c.broken) {
            EXPECT_EQ(problem, std::nullopt);
        } else {
            ASSERT_TRUE(problem.has_value());
            EXPECT_NE(problem->find(c.broken), std::string::npos) << *problem;
            EXPECT_EQ(problem->rfind("Shop: ", 0), 0u) << *problem;
        }
    }
}

}  // namespace
