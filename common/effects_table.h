// The particle effects the scenes load in code, and where they stand: the stage's ten that the
// board selection, the shops and the cashier counter all carry (stage_effects.h), and the three
// of the selection scenes' controls (selection_controls.h), read from common/effects.json (format
// in docs/content.md). The same document feeds tools/needs/effects.json, written by
// art/layouts/effect_needs.py, which check-content reads.
//
//   const EffectsTable& t = effectsTable();    // parsed once, on first use
//   EffectsTable d = parseEffectsTable(text);  // what it is made with
//
// The document is compiled into the game. One that cannot be read (a programmer's mistake the
// table tests catch) gives a table with no effects and one log line naming it: the scenes then
// run without them. Main thread only (it logs).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"

struct EffectSpot {
    std::string file;  // the particle file; "" in a table that could not be read
    engine::Vec2 at;   // where it stands, in the layer's space
    int z = 0;         // its z on the layer
};

struct EffectsTable {
    std::vector<EffectSpot> stage;  // in the order they are put on the layer
    // The selection scenes' controls: the end sparkle, the touch's burst, and the one by the
    // sound button.
    EffectSpot dressUpEnd;
    EffectSpot touchEffect;
    EffectSpot dressExp;
};

// The table of the document `text`; a bad document gives EffectsTable{} and one log line.
EffectsTable parseEffectsTable(std::string_view text);

// The game's table, parsed on first use.
const EffectsTable& effectsTable();
