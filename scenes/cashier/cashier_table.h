// The cashier counter's table: its customers, each with four items (price, pause frame, start
// position, arrival sound) and a step table, and the files and places the counter uses, read from
// scenes/cashier/cashier.json (format in docs/content.md). The same document feeds the layout
// generator and the content needs, so a price, a frame or a step is written once.
//
//   const CashierData& t = cashierTable();     // the compiled-in table, parsed on first use
//   CashierData d = parseCashierTable(text);   // what it is made with
//
// A document that cannot be read (a programmer's mistake the cashier tests catch) gives a table
// without customers and one log line; the game then leaves the counter out of its scenes
// (registerScenes). Main thread only (it logs).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/time.h"

// One item a customer brings.
struct CashierItem {
    int price = 0;       // what the player types for it
    int pauseFrame = 0;  // the counter's frame shown, paused, while it is held
    engine::Vec2 start;  // where its loose copy glides back to when let go short of the price spot
    // n of "sounds/accessory-sound/drag-items (n).mp3", played 1 s after it arrived.
    int arrivalSound = 0;
};

// One step of a customer's script: an item to drag onto the price spot or a key to press. The
// next target is the following step's.
struct CashierStep {
    int item = 0;        // 1 to 4 for an item step, 0 for a key step
    std::string key;     // a key step's key, as the till names it
    std::string symbol;  // the display symbol a key step shows on the press ("" for the total)
    // A key step raises the next target on the press as well as 1 s later.
    bool raisedAtOnce = false;
    std::string started;  // played when the next target is raised ("" after the total)

    bool isItem() const { return item != 0; }
    bool isTotal() const { return !isItem() && key == "total"; }
};

struct CashierCustomer {
    static constexpr int kItems = 4;
    std::array<CashierItem, kItems> items;
    // Starts with item 1 (raised when she comes to the counter) and ends with the total key, the
    // only total step; every item comes once, in order.
    std::vector<CashierStep> steps;
};

struct CashierData {
    static constexpr int kCustomers = 3;
    std::string scene;               // the counter's layer class
    std::string layout;              // the counter's layout file
    std::string tillLayout;          // the till's, embedded in it as "calculator"
    engine::Vec2 home, sound, hand;  // the home and sound buttons and the hint hand
    std::string tapSound, startVoice, paymentVoice, paidVoice, fanfare;
    std::string touchBurst;  // follows every touch
    // Two of the stage's effects, restarted on payment and at the end.
    std::string payBurst, endBurst;
    // The waits the layout's animations play in: between the entry's steps (cashierIn,
    // customer1In, item 1's blink), and from a customer's walk-in to her first item's blink.
    engine::Seconds entryStep = 0, customerComes = 0;
    // kCustomers of them, or none if the table did not read.
    std::vector<CashierCustomer> customers;
};

// The table of the document `text`.
CashierData parseCashierTable(std::string_view text);

// The compiled-in table, parsed on first use.
const CashierData& cashierTable();
