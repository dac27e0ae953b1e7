// The cashier table: the compiled-in document is whole (the counter's tests derive their cases
// from it), a table's columns and their defaults, and bad documents, each one log line and a table
// without customers.
#include "scenes/cashier/cashier_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "scenes/cashier/cashier_items.h"
#include "tests/support/log_lines.h"

namespace {

class CashierTable : public LogLinesTest {};

const std::string kItem = R"({"price": 25, "pauseFrame": 125, "start": [504, 206.5],
                              "arrivalSound": 3})";

std::string items(int n = 4) {
    std::string out;
    for (int k = 0; k < n; ++k) out += (k ? ", " : "") + kItem;
    return out;
}

// Item 1, its price 25 typed, the other three items without keys, the total.
const std::string kSteps = R"([
    {"item": 1, "started": "btn2Anim"},
    {"key": "2", "symbol": "c1", "raisedAtOnce": true, "started": "btn5Anim"},
    {"key": "5", "symbol": "c2", "started": "cust1Btn2Blink"},
    {"item": 2, "started": "cust1Btn3Blink"}, {"item": 3, "started": "cust1Btn4Blink"},
    {"item": 4, "started": "totalBtnAnim"}, {"key": "total"}])";

std::string customer(const std::string& steps = kSteps, const std::string& itemList = items()) {
    return R"({"items": [)" + itemList + R"(], "steps": )" + steps + "}";
}

// A table whose first customer is `first`, followed by `others` plain ones; `extra` goes in
// among the counter's fields.
std::string table(const std::string& first = customer(), int others = 2,
                  const std::string& extra = "") {
    std::string customers = first;
    for (int c = 0; c < others; ++c) customers += ", " + customer();
    return R"({"scene": "S", "layout": "counter.csb", "tillLayout": "till.csb",
               "home": [1, 2], "sound": [3, 4], "hand": [5, 6], "tapSound": "tap.mp3",
               "startVoice": "start.mp3", "paymentVoice": "pay.mp3", "paidVoice": "paid.mp3",
               "fanfare": "fanfare.mp3", "touchBurst": "touch.plist", "payBurst": "pay.plist",
               "endBurst": "end.plist", "entryStep": 1.5, "customerComes": 2)" +
           extra + R"(, "customers": [)" + customers + "]}";
}

TEST_F(CashierTable, TheCompiledInTableIsWholeAndNamesTheCounter) {
    const CashierData& t = cashierTable();
    EXPECT_EQ(t.scene, GamePlaySceneCashierItems::kClassName);
    EXPECT_EQ(t.customers.size(), 3u);
    EXPECT_EQ(logs(), std::vector<std::string>{});
}

TEST_F(CashierTable, ATableHoldsItsColumnsAndAStepLeavesOutWhatItDoesNotHave) {
    const CashierData d = parseCashierTable(table());
    EXPECT_EQ(logs(), std::vector<std::string>{});
    EXPECT_EQ(d.scene, "S");
    EXPECT_EQ(d.tillLayout, "till.csb");
    EXPECT_EQ(d.hand, (engine::Vec2{5, 6}));
    EXPECT_EQ(d.paidVoice, "paid.mp3");
    EXPECT_EQ(d.endBurst, "end.plist");
    EXPECT_DOUBLE_EQ(d.entryStep, 1.5);
    EXPECT_DOUBLE_EQ(d.customerComes, 2);
    ASSERT_EQ(d.customers.size(), 3u);

    const CashierItem& item = d.customers[0].items[3];
    EXPECT_EQ(item.price, 25);
    EXPECT_EQ(item.pauseFrame, 125);
    EXPECT_EQ(item.start, (engine::Vec2{504, 206.5f}));
    EXPECT_EQ(item.arrivalSound, 3);

    const std::vector<CashierStep>& steps = d.customers[0].steps;
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0].item, 1);
    EXPECT_EQ(steps[0].started, "btn2Anim");
    EXPECT_FALSE(steps[0].raisedAtOnce);
    EXPECT_EQ(steps[1].key, "2");
    EXPECT_EQ(steps[1].symbol, "c1");
    EXPECT_TRUE(steps[1].raisedAtOnce);
    EXPECT_FALSE(steps[2].raisedAtOnce);  // left out: raised 1 s after the press only
    EXPECT_TRUE(steps[6].isTotal());
    EXPECT_EQ(steps[6].started, "");
}

TEST_F(CashierTable, ABadTableGivesNoCustomersAndOneLineSayingWhere) {
    // The steps of kSteps with `step` put in front of the total.
    const auto before = [](const std::string& step) {
        std::string s = kSteps;
        return s.insert(s.rfind("{\"key\": \"total\"}"), step + ", ");
    };
    // The table with `from` in it written as `to`.
    const auto with = [](const std::string& from, const std::string& to) {
        std::string s = table();
        return s.replace(s.find(from), from.size(), to);
    };
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"{\"scene\": ", "cashier.json: the table is not JSON"},
        {"[1, 2]", "cashier.json: not a JSON object"},
        {table(customer(), 2, R"(, "paymentvoice": "x")"),
         "cashier.json: unknown key \"paymentvoice\""},
        {with("\"entryStep\": 1.5", "\"entryStep\": -1"),
         "cashier.json: entryStep is not a number of seconds"},
        {table(customer(), 1), "cashier.json: customers has 2 customers, not 3"},
        {table(customer(kSteps, items(3))), "cashier.json: customer 1: has 3 items, not 4"},
        {table(customer(kSteps, items(3) + R"(, {"price": 2.5, "pauseFrame": 1, "start": [0, 0],
                                                 "arrivalSound": 0})")),
         "cashier.json: customer 1: item 4: price is not a whole number"},
        {table(customer(kSteps, items(3) + R"(, {"price": 2, "pauseFrame": 1, "start": [0],
                                                 "arrivalSound": 0})")),
         "cashier.json: customer 1: item 4: start is not [x, y]"},
        // A misspelt flag would leave a step raised only later, without a word.
        {table(customer(before(R"({"key": "1", "symbol": "c", "raisedAtonce": true,
                                   "started": "x"})"))),
         "cashier.json: customer 1: step 7: unknown key \"raisedAtonce\""},
        {table(customer(before(R"({"key": "1", "started": "x"})"))),
         "cashier.json: customer 1: step 7: no \"symbol\""},
        {table(customer(before(R"({"item": 4, "key": "1"})"))),
         "cashier.json: customer 1: step 7: is neither an item step nor a key step"},
        // The counter's flags are kept for four items: a fifth would be out of them.
        {table(customer(before(R"({"item": 5, "started": "x"})"))),
         "cashier.json: customer 1: step 7: item 5 is not one of the 4 items"},
        {table(customer(before(R"({"item": 4, "started": "x"})"))),
         "cashier.json: customer 1: step 7: item 4 where item 5 comes"},
        // Item 1 is the one the counter raises when the customer comes.
        {table(customer(R"([{"key": "1", "symbol": "c", "started": "x"}, {"item": 1,
                             "started": "y"}, {"key": "total"}])")),
         "cashier.json: customer 1: step 1: the first step is not item 1"},
        {table(customer(R"([{"item": 1, "started": "a"}, {"item": 2, "started": "b"},
                             {"key": "total"}])")),
         "cashier.json: customer 1: item 3 has no step"},
        // The total raises nothing: a step after it would never be live, and a script that ends
        // elsewhere would raise a step it does not have.
        {table(customer(before(R"({"key": "total"})"))),
         "cashier.json: customer 1: step 7: the total is not the last step"},
        {table(customer(kSteps.substr(0, kSteps.rfind(", {\"key\": \"total\"}")) + "]")),
         "cashier.json: customer 1: step 6: the last step is not the total"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine::trace().clear();
        const CashierData d = parseCashierTable(c.text);
        EXPECT_TRUE(d.customers.empty());
        EXPECT_EQ(d.scene, "");
        EXPECT_EQ(logs(), std::vector<std::string>{c.line});
    }
}

}  // namespace
