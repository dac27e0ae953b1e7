// The cake decorating activity's table: its categories and what lands with each, the grid's pages,
// cells and places, the buttons, sounds and the sparkles, read from scenes/cake/cake.json (format
// in docs/content.md). The same document feeds the layout generator (art/layouts/cake_layouts.py)
// and through it the content needs, so a cell's or a place's position is written once.
//
//   const CakeTable& t = cakeTable();                 // parsed once, on first use
//   CakeTable d = parseCakeTable(text);               // what it is made with
//   t.thumbnail(0, t.option(1, 0));                   // "cakeMaking/1/Small/5.png"
//
// The document is compiled into the game. One that cannot be read (a programmer's mistake the
// cake tests catch) gives a table with no categories, pages or cells and one log line naming it:
// the activity then shows its layout and buttons and nothing to choose. Main thread only (it
// logs).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/time.h"

// One decoration category: its button, where its pictures are and what a landing of one does.
struct CakeCategory {
    std::string button;  // its category button, a direct child of the layout's root
    std::string folder;  // full-size pictures N.png, thumbnails Small/N.png (N from 1)
    std::string target;  // the layout node the chosen picture lands on
    std::string burst;   // particle file restarted on landing, at the table's burstAt
    std::string sound;   // played once on landing
    // Places that a landing also fills with the category's first pictures, in order (the
    // toppings round the rim).
    std::vector<std::string> rim;
};

// A sparkle that waits at `home`, streams along four points a second each, then goes back.
struct CakeSparkleLoop {
    std::string file;
    engine::Vec2 home;
    std::array<engine::Vec2, 4> path;
    engine::Seconds rest = 0;  // the wait after it is back, before the next 2 s pause
};

struct CakeTable {
    // What the scene's grid holds at most.
    static constexpr int kMaxCategories = 20;
    static constexpr int kMaxPages = 10;
    static constexpr int kMaxCells = 10;

    std::string scene;                      // the layer class
    std::string layout;                     // layout file: node tree and timeline
    std::string startVoice;                 // played when the entry transition has finished
    std::vector<std::string> choiceVoices;  // one, at random, after a choice
    std::string tapSound, cameraSound, saveSound;
    std::string snapshot;  // the saved picture's name in the writable folder
    engine::Vec2 home, capture, sound, next;
    std::vector<CakeCategory> categories;
    int pages = 0;
    std::vector<engine::Vec2> cells;  // cell k's place inside the grid node, the same on every page
    engine::Vec2 gridShown, gridHidden;
    engine::Seconds gridSlide = 0;
    engine::Seconds flight = 0;  // a chosen picture's flight onto the cake
    engine::Vec2 burstAt;
    std::string endSparkle;  // restarted 2 s after a landing, at endSparkleAt
    engine::Vec2 endSparkleAt;
    CakeSparkleLoop flightTrail;  // also follows each chosen picture's flight
    CakeSparkleLoop idleTrail;

    // Option n (from 1) of category c: its thumbnail and full-size picture.
    std::string thumbnail(int c, int n) const {
        return categories[c].folder + "Small/" + std::to_string(n) + ".png";
    }
    std::string picture(int c, int n) const {
        return categories[c].folder + std::to_string(n) + ".png";
    }
    // The option in a page's cell.
    int option(int page, int cell) const {
        return page * static_cast<int>(cells.size()) + cell + 1;
    }
};

// The table of the document `text`; a bad document gives CakeTable{} and one log line.
CakeTable parseCakeTable(std::string_view text);

// The game's table, parsed on first use.
const CakeTable& cakeTable();
