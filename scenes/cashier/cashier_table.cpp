/*
 * Turns the cashier document into a CashierData and refuses a script the counter could not play
 * from first step to last. parseCashierTable hands readTable to jsontable::parse; readTable calls
 * readCustomer for each customer, which calls readItem and readStep for the rows. A step's own
 * shape is checked in readStep, the order of the steps in readCustomer, which alone sees the whole
 * list. A broken rule throws Error, and the `where` prefix grows on the way down, so that a
 * message starts like "customer 2: step 5: ".
 */
#include "scenes/cashier/cashier_table.h"

#include "cashier/cashier.json.h"
#include "common/json_table.h"

using namespace jsontable;

namespace {

CashierItem readItem(const json& e, const std::string& where) {
    object(e, where + "item");
    onlyKeys(e, {"price", "pauseFrame", "start", "arrivalSound"}, where);
    CashierItem item;
    item.price = whole(field(e, "price", where), where + "price");
    item.pauseFrame = whole(field(e, "pauseFrame", where), where + "pauseFrame");
    item.start = point(field(e, "start", where), where + "start");
    item.arrivalSound = whole(field(e, "arrivalSound", where), where + "arrivalSound");
    // Zero passes for all three numbers; the one message covers them together, so it does not tell
    // which was negative.
    if (item.price < 0 || item.pauseFrame < 0 || item.arrivalSound < 0) {
        throw Error(where + "a price, frame or sound number is negative");
    }
    return item;
}

CashierStep readStep(const json& e, const std::string& where) {
    object(e, where + "step");
    CashierStep step;
    // Equal answers mean both fields are there or both are missing: {"item", "key"} gives true ==
    // true and is refused, as is a step with neither.
    if (e.contains("item") == e.contains("key")) {
        throw Error(where + "is neither an item step nor a key step");
    }
    if (e.contains("item")) {
        onlyKeys(e, {"item", "started"}, where);
        step.item = whole(e["item"], where + "item");
        // The lower bound matters beyond the range: 0 is how CashierStep marks a key step, so an
        // item 0 let through would pass as a key step with an empty key.
        if (step.item < 1 || step.item > CashierCustomer::kItems) {
            throw Error(where + "item " + std::to_string(step.item) + " is not one of the " +
                        std::to_string(CashierCustomer::kItems) + " items");
        }
        step.started = text(field(e, "started", where), where + "started");
        return step;
    }
    step.key = text(e["key"], where + "key");
    // isTotal() looks at step.key, so the key has to be read first; the fields allowed beside it
    // depend on the answer.
    if (step.isTotal()) {
        // What the total does is the counter's own: the bill, the payment, the next customer.
        onlyKeys(e, {"key"}, where);
        return step;
    }
    onlyKeys(e, {"key", "symbol", "raisedAtOnce", "started"}, where);
    step.symbol = text(field(e, "symbol", where), where + "symbol");
    // Optional: without the field the step keeps the default, false.
    if (e.contains("raisedAtOnce"))
        step.raisedAtOnce = flag(e["raisedAtOnce"], where + "raisedAtOnce");
    step.started = text(field(e, "started", where), where + "started");
    return step;
}

CashierCustomer readCustomer(const json& e, const std::string& where) {
    object(e, where + "customer");
    onlyKeys(e, {"items", "steps"}, where);
    CashierCustomer customer;
    const json& items = list(field(e, "items", where), where + "items");
    // Checked before the loop below, which writes into a fixed array of kItems: a fifth item would
    // land past its end.
    if (items.size() != CashierCustomer::kItems) {
        throw Error(where + "has " + std::to_string(items.size()) + " items, not " +
                    std::to_string(CashierCustomer::kItems));
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        customer.items[k] = readItem(items[k], where + "item " + std::to_string(k + 1) + ": ");
    }
    const json& steps = list(field(e, "steps", where), where + "steps");
    // The item number the next item step must carry. Key steps leave it alone, so after items 1
    // and 2 it is 3, and a repeated 2 or an early 4 is refused.
    int nextItem = 1;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const std::string at = where + "step " + std::to_string(s + 1) + ": ";
        CashierStep step = readStep(steps[s], at);
        // The scene raises item 1 itself, and each step raises the one after it: a total before
        // the end would have no next target to raise, and nothing after it would ever be live.
        if (step.isItem() && step.item != nextItem) {
            throw Error(at + "item " + std::to_string(step.item) + " where item " +
                        std::to_string(nextItem) + " comes");
        }
        if (s == 0 && !step.isItem()) throw Error(at + "the first step is not item 1");
        // Compares two yes-or-no answers, so one test catches both faults. With ten steps, a total
        // at s = 4 gives true against false, and a plain key at s = 9 gives false against true.
        if (step.isTotal() != (s + 1 == steps.size())) {
            throw Error(at + (step.isTotal() ? "the total is not the last step"
                                             : "the last step is not the total"));
        }
        if (step.isItem()) ++nextItem;
        customer.steps.push_back(std::move(step));
    }
    // After all four items nextItem is 5. A script that stops after item 3 leaves it at 4, and an
    // empty step list leaves it at 1, so both end here.
    if (nextItem <= CashierCustomer::kItems) {
        throw Error(where + "item " + std::to_string(nextItem) + " has no step");
    }
    return customer;
}

CashierData readTable(const json& doc) {
    if (!doc.is_object()) throw Error("not a JSON object");
    onlyKeys(doc,
             {"scene", "layout", "tillLayout", "home", "sound", "hand", "tapSound", "startVoice",
              "paymentVoice", "paidVoice", "fanfare", "touchBurst", "payBurst", "endBurst",
              "entryStep", "customerComes", "customers"},
             "");
    CashierData d;
    d.scene = text(field(doc, "scene", ""), "scene");
    d.layout = text(field(doc, "layout", ""), "layout");
    d.tillLayout = text(field(doc, "tillLayout", ""), "tillLayout");
    d.home = point(field(doc, "home", ""), "home");
    d.sound = point(field(doc, "sound", ""), "sound");
    d.hand = point(field(doc, "hand", ""), "hand");
    d.tapSound = text(field(doc, "tapSound", ""), "tapSound");
    d.startVoice = text(field(doc, "startVoice", ""), "startVoice");
    d.paymentVoice = text(field(doc, "paymentVoice", ""), "paymentVoice");
    d.paidVoice = text(field(doc, "paidVoice", ""), "paidVoice");
    d.fanfare = text(field(doc, "fanfare", ""), "fanfare");
    d.touchBurst = text(field(doc, "touchBurst", ""), "touchBurst");
    d.payBurst = text(field(doc, "payBurst", ""), "payBurst");
    d.endBurst = text(field(doc, "endBurst", ""), "endBurst");
    d.entryStep = seconds(field(doc, "entryStep", ""), "entryStep");
    d.customerComes = seconds(field(doc, "customerComes", ""), "customerComes");
    // The layout has three customers at the counter in turn.
    const json& customers = list(field(doc, "customers", ""), "customers");
    // The scene sizes its per-customer arrays with the same constant, so the count has to match
    // exactly.
    if (customers.size() != CashierData::kCustomers) {
        throw Error("customers has " + std::to_string(customers.size()) + " customers, not " +
                    std::to_string(CashierData::kCustomers));
    }
    for (std::size_t c = 0; c < customers.size(); ++c) {
        d.customers.push_back(
            readCustomer(customers[c], "customer " + std::to_string(c + 1) + ": "));
    }
    return d;
}

}  // namespace

CashierData parseCashierTable(std::string_view text) {
    return jsontable::parse<CashierData>(text, "cashier.json", readTable);
}

// The table lives until the program ends, so the scene may keep a reference to it. The result of
// the first parse is kept whatever it was: a table without customers is not parsed again.
const CashierData& cashierTable() {
    static const CashierData table = parseCashierTable(cashierdoc::cashier);
    return table;
}
