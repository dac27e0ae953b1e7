/*
 * Turns the cake document compiled into the game into a CakeTable, checking it on the way.
 * cakeTable() keeps one parsed table for the whole run, while parseCakeTable() builds a fresh one
 * from the text it is given, with readTable as the reader. readTable fills the table field by
 * field and leaves categories and sparkles to their own readers, passing down a prefix so that an
 * error names the exact place. A failed check throws, so readTable returns a complete table or
 * none.
 */
#include "scenes/cake/cake_table.h"

#include "cake/cake.json.h"
#include "common/json_table.h"

namespace {

using namespace jsontable;

// The list check sits in the loop condition, so it runs before the first element is touched and
// also for an empty list, which gives an empty vector. Elements are named by index from 0, such as
// "choiceVoices[2]".
std::vector<std::string> texts(const json& v, const std::string& what) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list(v, what).size(); ++i) {
        out.push_back(text(v[i], what + "[" + std::to_string(i) + "]"));
    }
    return out;
}

CakeCategory readCategory(const json& e, const std::string& where) {
    object(e, where + "the row");
    onlyKeys(e, {"button", "folder", "target", "burst", "sound", "rim"}, where);
    CakeCategory c;
    c.button = text(field(e, "button", where), where + "button");
    c.folder = text(field(e, "folder", where), where + "folder");
    c.target = text(field(e, "target", where), where + "target");
    c.burst = text(field(e, "burst", where), where + "burst");
    c.sound = text(field(e, "sound", where), where + "sound");
    // The one optional key: without it rim stays empty and a landing fills no further places.
    if (e.contains("rim")) c.rim = texts(e["rim"], where + "rim");
    return c;
}

CakeSparkleLoop readSparkle(const json& v, const std::string& what) {
    object(v, what);
    const std::string where = what + ": ";
    onlyKeys(v, {"file", "home", "path", "rest"}, where);
    CakeSparkleLoop s;
    s.file = text(field(v, "file", where), where + "file");
    s.home = point(field(v, "home", where), where + "home");
    const json& path = list(field(v, "path", where), where + "path");
    // The path is a fixed array of four, so the count must match exactly. The loop below runs to
    // the array's size: a fifth point would be dropped unnoticed and a missing one read past the
    // list's end.
    if (path.size() != s.path.size()) {
        throw Error(where + "path has " + std::to_string(path.size()) + " points, not " +
                    std::to_string(s.path.size()));
    }
    for (std::size_t i = 0; i < s.path.size(); ++i) {
        s.path[i] = point(path[i], where + "path[" + std::to_string(i) + "]");
    }
    s.rest = seconds(field(v, "rest", where), where + "rest");
    return s;
}

CakeTable readTable(const json& doc) {
    if (!doc.is_object()) throw Error("not a JSON object");
    // A key new to the document has to be listed here as well as read below.
    onlyKeys(doc,
             {"scene",      "layout",   "startVoice", "choiceVoices", "tapSound",   "cameraSound",
              "saveSound",  "snapshot", "home",       "capture",      "sound",      "next",
              "categories", "pages",    "cells",      "gridShown",    "gridHidden", "gridSlide",
              "flight",     "burstAt",  "endSparkle", "flightTrail",  "idleTrail"},
             "");
    CakeTable t;
    t.scene = text(field(doc, "scene", ""), "scene");
    t.layout = text(field(doc, "layout", ""), "layout");
    t.startVoice = text(field(doc, "startVoice", ""), "startVoice");
    t.choiceVoices = texts(field(doc, "choiceVoices", ""), "choiceVoices");
    // One of these is picked at random after a choice, so there must be at least one to pick from.
    if (t.choiceVoices.empty()) throw Error("choiceVoices is empty");
    t.tapSound = text(field(doc, "tapSound", ""), "tapSound");
    t.cameraSound = text(field(doc, "cameraSound", ""), "cameraSound");
    t.saveSound = text(field(doc, "saveSound", ""), "saveSound");
    t.snapshot = text(field(doc, "snapshot", ""), "snapshot");
    t.home = point(field(doc, "home", ""), "home");
    t.capture = point(field(doc, "capture", ""), "capture");
    t.sound = point(field(doc, "sound", ""), "sound");
    t.next = point(field(doc, "next", ""), "next");

    // The scene's grid has room for so many: a table beyond it is refused, not cut.
    const json& categories = list(field(doc, "categories", ""), "categories", 1);
    if (categories.size() > CakeTable::kMaxCategories) {
        throw Error("categories has more than " + std::to_string(CakeTable::kMaxCategories));
    }
    for (std::size_t i = 0; i < categories.size(); ++i) {
        // Numbered as the layout numbers the buttons, from 0.
        t.categories.push_back(readCategory(categories[i], "category " + std::to_string(i) + ": "));
    }
    t.pages = whole(field(doc, "pages", ""), "pages");
    // Checked before the product below, where a negative count cast to an unsigned type would
    // become huge and let a rim of any length through.
    if (t.pages < 1 || t.pages > CakeTable::kMaxPages) {
        throw Error("pages is not 1 to " + std::to_string(CakeTable::kMaxPages));
    }
    const json& cells = list(field(doc, "cells", ""), "cells", 1);
    if (cells.size() > CakeTable::kMaxCells) {
        throw Error("cells has more than " + std::to_string(CakeTable::kMaxCells));
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        t.cells.push_back(point(cells[i], "cells[" + std::to_string(i) + "]"));
    }
    // The number of pictures each category offers, equal to the highest number option() gives: 3
    // pages of 4 cells make 12, and option(2, 3) is 2 * 4 + 3 + 1 = 12. Rim places take the first
    // pictures in order, so a rim of 12 fits and one of 13 is refused. This needs pages, cells and
    // categories, so it comes after all three.
    const std::size_t options = static_cast<std::size_t>(t.pages) * t.cells.size();
    for (std::size_t i = 0; i < t.categories.size(); ++i) {
        if (t.categories[i].rim.size() > options) {
            throw Error("category " + std::to_string(i) + ": rim has more places than the " +
                        std::to_string(options) + " pictures");
        }
    }
    t.gridShown = point(field(doc, "gridShown", ""), "gridShown");
    t.gridHidden = point(field(doc, "gridHidden", ""), "gridHidden");
    t.gridSlide = seconds(field(doc, "gridSlide", ""), "gridSlide");
    t.flight = seconds(field(doc, "flight", ""), "flight");
    t.burstAt = point(field(doc, "burstAt", ""), "burstAt");
    // A nested object in the document, but two flat fields in the table: endSparkle for its file
    // and endSparkleAt for its place.
    const json& end = object(field(doc, "endSparkle", ""), "endSparkle");
    onlyKeys(end, {"file", "at"}, "endSparkle: ");
    t.endSparkle = text(field(end, "file", "endSparkle: "), "endSparkle: file");
    t.endSparkleAt = point(field(end, "at", "endSparkle: "), "endSparkle: at");
    t.flightTrail = readSparkle(field(doc, "flightTrail", ""), "flightTrail");
    t.idleTrail = readSparkle(field(doc, "idleTrail", ""), "idleTrail");
    return t;
}

}  // namespace

CakeTable parseCakeTable(std::string_view text) {
    return jsontable::parse<CakeTable>(text, "table cake.json", readTable);
}

const CakeTable& cakeTable() {
    // Initialised on the first call only. A table left empty by a bad document is kept too, so
    // later calls neither parse nor log again. The reference stays valid until the program ends.
    static const CakeTable table = parseCakeTable(cakedoc::cake);
    return table;
}
