/*
 * Turns the boards document into a BoardTable: parseBoardTable hands readTable to
 * jsontable::parse, and readTable calls readBoard for each row. Rows keep the document's order,
 * which is also the order in which the selection scene tests its boards for a touch.
 */
#include "scenes/menu/board_table.h"

#include "common/json_table.h"
#include "menu/boards.json.h"

namespace {

using namespace jsontable;

// A node name is not compared with the layout here; the selection scene checks each board's node
// for null before using it.
BoardRow readBoard(const json& e, const std::string& where) {
    object(e, where + "the row");
    onlyKeys(e, {"node", "at", "voice", "scene"}, where);
    BoardRow b;
    b.node = text(field(e, "node", where), where + "node");
    b.at = point(field(e, "at", where), where + "at");
    b.voice = text(field(e, "voice", where), where + "voice");
    b.scene = text(field(e, "scene", where), where + "scene");
    return b;
}

BoardTable readTable(const json& doc) {
    if (!doc.is_object()) throw Error("not a JSON object");
    onlyKeys(doc, {"scene", "layout", "numbersLayout", "greeting", "boards"}, "");
    BoardTable t;
    t.scene = text(field(doc, "scene", ""), "scene");
    t.layout = text(field(doc, "layout", ""), "layout");
    t.numbersLayout = text(field(doc, "numbersLayout", ""), "numbersLayout");
    t.greeting = text(field(doc, "greeting", ""), "greeting");
    const json& boards = list(field(doc, "boards", ""), "boards", 1);
    for (std::size_t i = 0; i < boards.size(); ++i) {
        // Numbered as the boards are, from 1.
        t.boards.push_back(readBoard(boards[i], "board " + std::to_string(i + 1) + ": "));
    }
    return t;
}

}  // namespace

BoardTable parseBoardTable(std::string_view text) {
    return jsontable::parse<BoardTable>(text, "table boards.json", readTable);
}

// Parsed once and kept to the program's end, which lets the scene hold it by reference.
const BoardTable& boardTable() {
    static const BoardTable table = parseBoardTable(boarddoc::boards);
    return table;
}
