/*
 * Turns the JSON text built into the program into an EffectsTable, read on first use and then
 * shared. readTable walks the document and hands each effect to readSpot; the table is returned by
 * value, so an Error thrown midway leaves no half-filled one behind.
 */
#include "common/effects_table.h"

#include "common/effects.json.h"
#include "common/json_table.h"

namespace {

using namespace jsontable;

// `where` is put straight before the field's name in messages, so it must bring its own ending, as
// in "stage effect 1: " + "file".
EffectSpot readSpot(const json& e, const std::string& where) {
    object(e, where + "the effect");
    onlyKeys(e, {"file", "at", "z"}, where);
    EffectSpot s;
    s.file = text(field(e, "file", where), where + "file");
    if (s.file.empty()) throw Error(where + "file is empty");
    s.at = point(field(e, "at", where), where + "at");
    s.z = whole(field(e, "z", where), where + "z");
    return s;
}

EffectsTable readTable(const json& doc) {
    if (!doc.is_object()) throw Error("not a JSON object");
    onlyKeys(doc, {"stage", "selectionControls"}, "");
    EffectsTable t;
    const json& stage = list(field(doc, "stage", ""), "stage");
    for (std::size_t i = 0; i < stage.size(); ++i) {
        // Messages count from one: stage[0] is "stage effect 1: ".
        t.stage.push_back(readSpot(stage[i], "stage effect " + std::to_string(i + 1) + ": "));
    }
    const json& controls = object(field(doc, "selectionControls", ""), "selectionControls");
    onlyKeys(controls, {"dressUpEnd", "touchEffect", "dressExp"}, "selectionControls: ");
    // Each key is paired with the address of its spot in `t`, so one loop fills all three in
    // place.
    for (auto [name, spot] :
         {std::pair{"dressUpEnd", &t.dressUpEnd}, std::pair{"touchEffect", &t.touchEffect},
          std::pair{"dressExp", &t.dressExp}}) {
        const std::string where = std::string("selectionControls: ") + name + ": ";
        *spot = readSpot(field(controls, name, "selectionControls: "), where);
    }
    return t;
}

}  // namespace

EffectsTable parseEffectsTable(std::string_view text) {
    return jsontable::parse<EffectsTable>(text, "table effects.json", readTable);
}

const EffectsTable& effectsTable() {
    // Built by the first call; if parsing throws, the next call tries again.
    static const EffectsTable table = parseEffectsTable(effectsdoc::effects);
    return table;
}
