// The effects table: the compiled-in document is whole (the board selection's tests check where
// its effects stand against their own list), and bad documents, each one log line and an empty
// table.
#include "common/effects_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "tests/support/log_lines.h"

namespace {

// The tests compare logs() with the exact list of lines expected, so a stray line fails a good
// document just as a missing one fails a bad document.
class EffectsTableTest : public LogLinesTest {};

// A table whose second stage effect is `second` and whose controls are `controls`.
std::string tableText(const std::string& second, const std::string& controls = R"(
        {"dressUpEnd": {"file": "a.plist", "at": [1, 1], "z": 5},
         "touchEffect": {"file": "b.plist", "at": [2, 2], "z": 6},
         "dressExp": {"file": "c.plist", "at": [3, 3], "z": 6}})") {
    // The second effect is spliced in as raw JSON text, so a case can pass a bare string or an
    // object with missing keys. The first effect is well formed, so a fault in the spliced one is
    // reported as "stage effect 2", counting from 1.
    return R"({"stage": [{"file": "s.plist", "at": [4, 4], "z": 6}, )" + second +
           R"(], "selectionControls": )" + controls + "}";
}

TEST_F(EffectsTableTest, TheGamesTableIsWhole) {
    const EffectsTable& t = effectsTable();
    EXPECT_EQ(t.stage.size(), 10u);
    EXPECT_EQ(t.touchEffect.file, "particles/tinyExp.plist");
    EXPECT_EQ(logs(), std::vector<std::string>{});
}

TEST_F(EffectsTableTest, AWellFormedDocumentIsReadInItsOrder) {
    const EffectsTable t =
        parseEffectsTable(tableText(R"({"file": "t.plist", "at": [7, 8], "z": 2})"));
    // Index 1 is the spliced effect. Its 7, 8 and 2 occur nowhere else in the document, so swapped
    // coordinates or a value taken from another effect would show.
    ASSERT_EQ(t.stage.size(), 2u);
    EXPECT_EQ(t.stage[1].file, "t.plist");
    EXPECT_EQ(t.stage[1].at, (engine::Vec2{7, 8}));
    EXPECT_EQ(t.stage[1].z, 2);
    EXPECT_EQ(t.dressExp.file, "c.plist");
    EXPECT_EQ(t.dressUpEnd.z, 5);
    EXPECT_EQ(logs(), std::vector<std::string>{});
}

TEST_F(EffectsTableTest, ABadDocumentGivesAnEmptyTableAndOneLineNamingItAndTheProblem) {
    struct Case {
        std::string text;
        std::string line;
    };
    // The last case has two faults, a stage that is an object and controls with no entries. Only
    // the stage line is expected, so reading must stop at the first problem.
    const Case cases[] = {
        {"{\"stage\": [", "table effects.json: the table is not JSON"},
        {"[]", "table effects.json: not a JSON object"},
        {tableText(R"({"file": "t.plist", "z": 6})"),
         "table effects.json: stage effect 2: no \"at\""},
        {tableText(R"({"file": "t.plist", "at": [1], "z": 6})"),
         "table effects.json: stage effect 2: at is not [x, y]"},
        {tableText(R"({"file": "", "at": [1, 2], "z": 6})"),
         "table effects.json: stage effect 2: file is empty"},
        {tableText(R"({"file": "t.plist", "at": [1, 2], "z": 6.5})"),
         "table effects.json: stage effect 2: z is not a whole number"},
        {tableText(R"({"file": "t.plist", "at": [1, 2], "z": 6, "zz": 1})"),
         "table effects.json: stage effect 2: unknown key \"zz\""},
        {tableText(R"("t.plist")"),
         "table effects.json: stage effect 2: the effect is not an object"},
        {tableText(R"({"file": "t.plist", "at": [1, 2], "z": 6})", R"(
             {"dressUpEnd": {"file": "a.plist", "at": [1, 1], "z": 5},
              "touchEffect": {"file": "b.plist", "at": [2, 2], "z": 6}})"),
         "table effects.json: selectionControls: no \"dressExp\""},
        {R"({"stage": {}, "selectionControls": {}})", "table effects.json: stage is not a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, the lines logged by earlier cases would still be counted against this one.
        engine::trace().clear();
        const EffectsTable t = parseEffectsTable(c.text);
        // Several cases hold a valid first effect, and the one without "dressExp" a valid
        // touchEffect too, so these checks prove that entries read before the fault are dropped.
        EXPECT_TRUE(t.stage.empty());
        EXPECT_EQ(t.touchEffect.file, "");
        EXPECT_EQ(logs(), std::vector<std::string>{c.line});
    }
}

}  // namespace
