// The activity boards' table: the board selection's layouts, its greeting, and one row per board
// (its node under "numbers", where the layout puts it, the line it speaks and the scene it opens),
// read from scenes/menu/boards.json (format in docs/content.md). The same document feeds the
// layout generator (art/layouts/board_layouts.py) and through it the content needs.
//
//   const BoardTable& t = boardTable();        // parsed once, on first use
//   BoardTable d = parseBoardTable(text);      // what it is made with
//
// The document is compiled into the game. One that cannot be read (a programmer's mistake the
// board tests catch) gives a table with no boards and one log line naming it: the scene then
// shows its buttons, and home still leads back to the title. Main thread only (it logs).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"

struct BoardRow {
    std::string node;   // its node under "numbers" (a child of the numbers layout's root)
    engine::Vec2 at;    // its centre, in the layer's space (where the layout generator puts it)
    std::string voice;  // spoken when it is tapped
    std::string scene;  // the layer class it opens
};

struct BoardTable {
    std::string scene;          // the layer class
    std::string layout;         // the scene's layout, whose "numbers" embeds numbersLayout
    std::string numbersLayout;  // the boards and their badges, and the badges' blink
    std::string greeting;       // played when the entry transition has finished
    std::vector<BoardRow> boards;
};

// The table of the document `text`; a bad document gives BoardTable{} and one log line.
BoardTable parseBoardTable(std::string_view text);

// The game's table, parsed on first use.
const BoardTable& boardTable();
