// Shop tables: what one shopping activity is made of, one row per item, read from the shop's JSON
// document (scenes/shopping/shops/<shop>.json, format in docs/content.md). The same document
// feeds the layout generator and the content needs, so an item's place, frames and steps are
// written once.
//
//   const ShoppingData& t = groceryTable();          // parsed once, on first use
//   ShoppingData d = parseShopTable(text, "grocery"); // what the tables are made with
//
// The documents are compiled into the game. A document that cannot be read (a programmer's
// mistake the shop tests catch) gives a table with no items and one log line naming the shop:
// that shop then only shows its layout and its buttons. Main thread only (it logs).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/time.h"

// One item on the shelves and the steps that go with its turn.
struct ShoppingItem {
    engine::Vec2 start;               // where it goes back to when let go outside the cart
    std::string voice;                // played when it is picked up
    int pauseFrame = 0;               // the layout's frame shown, paused, while it is held
    int dropSound = 0;                // n of "sounds/accessory-sound/drag-items (n).mp3"
    engine::Seconds secondPause = 1;  // from the drop sound to the chain's last step (the shop's)
    // ---- while it is dragged ----
    bool raise = false;  // set to z 1 at every move, so that it passes in front of its shelf
    std::string cover;   // a node set to z 2 at every move: a crate front that stays in front of it
    // ---- the last step of its drop chain, in this order, before the next item's turn ----
    bool flipAfter = false;                 // the girl turns round ("characterFlip")
    std::optional<engine::Vec2> handAfter;  // the hint hand's new place
    std::optional<engine::Vec2> cartAfter;  // the cart target's new place
    bool popupAfter = false;  // the shop's pop-up opens and takes the place of the next turn
};

// Where the drop burst goes off with the last item.
enum class LastDropBurst {
    withDropSound,  // with its drop sound
    atCompletion,   // first thing at completion
};

// What one activity is made of.
struct ShoppingData {
    std::string scene;                     // the layer class of the shop
    std::string layout;                    // layout file: node tree and timeline
    std::string startVoice;                // played when the entry transition has finished
    engine::Vec2 home, sound, next, hand;  // button and hint hand positions
    std::string nextTarget;                // layer class of the scene the next button opens
    LastDropBurst lastDropBurst = LastDropBurst::withDropSound;
    // A drop's timing: its move animation at once, its sound this long after, and the chain's
    // last step the item's secondPause after that (this shop's secondPause unless the row says).
    engine::Seconds dropSoundAfter = 1;
    engine::Seconds secondPause = 1;
    std::string completionLoop;  // looped at completion, after the drop burst ("" for none)
    std::map<std::string, int> zAtStart;  // layout nodes given a drawing order at set-up
    std::vector<ShoppingItem> items;
};

// The table of the document `text`; `shop` names it in the log line a bad document gives.
ShoppingData parseShopTable(std::string_view text, std::string_view shop);

// The three shops' tables, parsed on first use.
const ShoppingData& groceryTable();
const ShoppingData& vegnFruitsTable();
const ShoppingData& crockeryTable();
