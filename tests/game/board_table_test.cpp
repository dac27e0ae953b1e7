// The activity boards' table: the compiled-in document is whole (the board tests check what the
// scene plays from it against their own list), and bad documents, each one log line and an empty
// table.
#include "scenes/menu/board_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "scenes/menu/board_selection.h"
#include "tests/support/log_lines.h"

namespace {

class BoardTableTest : public LogLinesTest {};

// A table with `board2` as its second row.
std::string tableText(const std::string& board2) {
    return R"({"scene": "S", "layout": "s.csb", "numbersLayout": "n.csb", "greeting": "g.mp3",
               "boards": [{"node": "b1", "at": [1, 2], "voice": "v1", "scene": "A"}, )" +
           board2 + "]}";
}

TEST_F(BoardTableTest, TheGamesTableIsWholeAndNamesItsScene) {
    const BoardTable& t = boardTable();
    EXPECT_EQ(t.scene, GamePlayScenceSelectionSecond::kClassName);
    EXPECT_EQ(t.boards.size(), 5u);
    EXPECT_EQ(logs(), std::vector<std::string>{});
}

TEST_F(BoardTableTest, ABadDocumentGivesAnEmptyTableAndOneLineNamingItAndTheProblem) {
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"{\"boards\": [", "table boards.json: the table is not JSON"},
        {"\"boards\"", "table boards.json: not a JSON object"},
        {tableText(R"({"node": "b2", "at": [1, 2], "scene": "B"})"),
         "table boards.json: board 2: no \"voice\""},
        {tableText(R"({"node": "b2", "at": [1], "voice": "v2", "scene": "B"})"),
         "table boards.json: board 2: at is not [x, y]"},
        {tableText(R"({"node": "b2", "at": [1, 2], "voice": "v2", "scene": "B", "sceen": "C"})"),
         "table boards.json: board 2: unknown key \"sceen\""},
        {tableText(R"("b2")"), "table boards.json: board 2: the row is not an object"},
        {R"({"scene": "S", "layout": "s.csb", "numbersLayout": "n.csb", "greeting": "g.mp3",
             "boards": []})",
         "table boards.json: boards has 0 elements, not at least 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine::trace().clear();
        const BoardTable t = parseBoardTable(c.text);
        EXPECT_TRUE(t.boards.empty());
        EXPECT_EQ(t.scene, "");
        EXPECT_EQ(logs(), std::vector<std::string>{c.line});
    }
}

}  // namespace
