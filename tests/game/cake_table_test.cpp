// The cake's table: the compiled-in document is whole (the scene's own tests check what it plays
// from it), and bad documents, each one log line and an empty table.
#include "scenes/cake/cake_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "scenes/cake/cake_making.h"
#include "tests/support/log_lines.h"

namespace {

// Adds nothing to LogLinesTest: it gives these tests a suite name of their own and takes logs()
// from the base.
class CakeTableTest : public LogLinesTest {};

// A table of one category, `category`, with `pages` and `cells` as given and `extra` added.
std::string tableText(const std::string& category, const std::string& pages = "2",
                      const std::string& cells = "[[1, 2], [3, 4]]",
                      const std::string& extra = "") {
    // The arguments are pasted in as raw JSON, so they can be malformed or out of range. An empty
    // `category` leaves "categories": [], a list of none, and `extra` has to bring its own leading
    // comma because it follows the cells directly.
    return R"({"scene": "S", "layout": "s.csb", "startVoice": "v.mp3", "choiceVoices": ["a"],
               "tapSound": "t", "cameraSound": "c", "saveSound": "s", "snapshot": "p.png",
               "home": [1, 1], "capture": [2, 2], "sound": [3, 3], "next": [4, 4],
               "gridShown": [5, 5], "gridHidden": [-5, 5], "gridSlide": 0.5, "flight": 0.7,
               "burstAt": [6, 6], "endSparkle": {"file": "e.plist", "at": [7, 7]},
               "flightTrail": {"file": "f.plist", "home": [0, 0], "rest": 8,
                               "path": [[1, 1], [2, 2], [3, 3], [4, 4]]},
               "idleTrail": {"file": "i.plist", "home": [0, 0], "rest": 10,
                             "path": [[1, 1], [2, 2], [3, 3], [4, 4]]},
               "pages": )" +
           pages + ", \"cells\": " + cells + extra + ", \"categories\": [" + category + "]}";
}

// Works on a copy and changes the first match only. `from` must occur in the text exactly, spacing
// included: otherwise find gives npos and replace throws std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// Two rim names fit the default 2 pages of 2 cells, which make 4 pictures, but not a table of 1
// page and 1 cell.
const std::string kCategory =
    R"({"button": "b", "folder": "f/", "target": "t", "burst": "x.plist", "sound": "s.mp3",
        "rim": ["r1", "r2"]})";

TEST_F(CakeTableTest, TheGamesTableIsWholeAndNamesItsScene) {
    const CakeTable& t = cakeTable();
    EXPECT_EQ(t.scene, GamePlaySceneCakeMaking::kClassName);
    EXPECT_EQ(t.categories.size(), 3u);
    EXPECT_EQ(logs(), std::vector<std::string>{});
}

TEST_F(CakeTableTest, OptionsAreNumberedAcrossThePagesAndNamedAfterTheFolder) {
    const CakeTable t = parseCakeTable(tableText(kCategory));
    // Stops the test here if parsing failed, since the indexing below would run past the end of an
    // empty table.
    ASSERT_EQ(logs(), std::vector<std::string>{});
    // Page and cell count from 0, options from 1: 1 * 2 + 1 + 1 = 4.
    EXPECT_EQ(t.option(1, 1), 4);  // page 2 of two cells, its second cell
    EXPECT_EQ(t.thumbnail(0, 4), "f/Small/4.png");
    EXPECT_EQ(t.picture(0, 4), "f/4.png");
    EXPECT_EQ(t.categories[0].rim, (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(t.flightTrail.path[3], (engine::Vec2{4, 4}));
    // Both trails have the same path in the text, but they rest 8 and 10, so this tells the idle
    // one from the flight one.
    EXPECT_DOUBLE_EQ(t.idleTrail.rest, 10);
}

TEST_F(CakeTableTest, ABadDocumentGivesAnEmptyTableAndOneLineNamingItAndTheProblem) {
    const std::string eleven =
        "[[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0]]";
    struct Case {
        std::string text;
        std::string line;
    };
    // Each document has one fault for its one line. The "flght" case keeps the correct "flight"
    // too, so the unknown key is the complaint, not a missing one.
    const Case cases[] = {
        {"{\"scene\": ", "table cake.json: the table is not JSON"},
        {"[1, 2]", "table cake.json: not a JSON object"},
        {tableText(kCategory, "2", "[[1, 2]]", R"(, "flght": 0.7)"),
         "table cake.json: unknown key \"flght\""},
        {tableText(R"({"button": "b", "folder": "f/", "target": "t", "burst": "x"})"),
         "table cake.json: category 0: no \"sound\""},
        {tableText(""), "table cake.json: categories has 0 elements, not at least 1"},
        // The scene's grid has room for 10 pages of 10 cells: more would run past it.
        {tableText(kCategory, "0"), "table cake.json: pages is not 1 to 10"},
        {tableText(kCategory, "2", eleven), "table cake.json: cells has more than 10"},
        {tableText(kCategory, "2", "[[1, 2], [3]]"), "table cake.json: cells[1] is not [x, y]"},
        // Two rim places need two pictures.
        {tableText(kCategory, "1", "[[1, 2]]"),
         "table cake.json: category 0: rim has more places than the 1 pictures"},
        {replaced(tableText(kCategory), R"("gridSlide": 0.5)", R"("gridSlide": -1)"),
         "table cake.json: gridSlide is not a number of seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Drops the line of the case before, as logs() is compared whole.
        engine::trace().clear();
        const CakeTable t = parseCakeTable(c.text);
        // Values that were good in the text must not survive either: the gridSlide case has a
        // valid category, two cells and 2 pages, yet all three come back empty or 0.
        EXPECT_TRUE(t.categories.empty());
        EXPECT_TRUE(t.cells.empty());
        EXPECT_EQ(t.pages, 0);
        EXPECT_EQ(logs(), std::vector<std::string>{c.line});
    }
}

}  // namespace
