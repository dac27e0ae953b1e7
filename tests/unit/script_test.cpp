/*
 * Feeds script text to engine::parseScript and compares what comes back, either a Script with its
 * commands or a ParseError with one message. Single lines go through two helpers: parseOne expects
 * a line to be accepted and returns its command, errorOf returns the message of a refusal. Two
 * tables drive them, one of accepted lines with the command expected, one of refused lines with a
 * piece of the message. The later tests call the parser on longer texts, for line counting, blank
 * input, refusal of a whole script and odd bytes. PrintTo sits in namespace engine, beside
 * ScriptCommand, so that a failed comparison prints the fields.
 */
#include "engine/runner/script.h"

#include <ostream>
#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace engine {

// Readable failures: gtest finds this by argument-dependent lookup.
void PrintTo(const ScriptCommand& c, std::ostream* os) {
    *os << commandWord(c.kind) << " line=" << c.line << " seconds=" << c.seconds << " name='"
        << c.name << "' toName='" << c.toName << "' value='" << c.value << "' x=" << c.x
        << " y=" << c.y << " x2=" << c.x2 << " y2=" << c.y2 << " id=" << c.id
        << " frames=" << c.frames;
}

}  // namespace engine

namespace {

using engine::ParseError;
using engine::Script;
using engine::ScriptCommand;
using Kind = ScriptCommand::Kind;

// One line parsed on its own; fails the test when it is refused.
ScriptCommand parseOne(const std::string& line) {
    // The second argument is the name that opens error messages, as in "t.txt:1: ..."; no file of
    // that name is needed.
    auto parsed = engine::parseScript(line, "t.txt");
    if (auto* err = std::get_if<ParseError>(&parsed)) {
        ADD_FAILURE() << line << " -> " << err->message;
        // A default command lets the caller go on to its next row; std::get<Script> on a variant
        // holding a ParseError would throw.
        return {};
    }
    const Script& script = std::get<Script>(parsed);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in a
    // function returning ScriptCommand. The next line therefore has to cope with an empty list
    // itself.
    EXPECT_EQ(script.commands.size(), 1u) << line;
    return script.commands.empty() ? ScriptCommand{} : script.commands[0];
}

// An accepted text gives "(accepted)", which matches no fragment in the table of bad lines, so a
// line let through by mistake fails there like a wrong message.
std::string errorOf(const std::string& text) {
    auto parsed = engine::parseScript(text, "t.txt");
    if (auto* err = std::get_if<ParseError>(&parsed)) return err->message;
    return "(accepted)";
}

TEST(ScriptParse, GoodLines) {
    struct Case {
        const char* line;
        // Fields a row leaves out keep ScriptCommand's defaults. The line number is 1 throughout,
        // since each text is parsed on its own.
        ScriptCommand expected;
    };
    // Several rows mark a border with the bad lines below: a frame count of 1 passes while 0 is
    // refused, and "..a.png" passes because only a whole path part ".." is refused. "ready" and
    // "wait-net" without a time expect 10 seconds, and a time given replaces it. In "set url=x
    // a=b" the blank separates key from value, so both may contain "=".
    const Case cases[] = {
        {"wait 0.5", {.kind = Kind::wait, .line = 1, .seconds = 0.5}},
        {"wait 0", {.kind = Kind::wait, .line = 1}},
        {"wait 1e-1", {.kind = Kind::wait, .line = 1, .seconds = 0.1}},
        {"wait .25", {.kind = Kind::wait, .line = 1, .seconds = 0.25}},
        {"ready MainMenu", {.kind = Kind::ready, .line = 1, .seconds = 10, .name = "MainMenu"}},
        {"ready Cake_2 3.5", {.kind = Kind::ready, .line = 1, .seconds = 3.5, .name = "Cake_2"}},
        {"down 480 320", {.kind = Kind::down, .line = 1, .x = 480, .y = 320}},
        {"move -10.5 700 2", {.kind = Kind::move, .line = 1, .x = -10.5f, .y = 700, .id = 2}},
        {"up 1 2 0", {.kind = Kind::up, .line = 1, .x = 1, .y = 2}},
        {"cancel 1 2 9", {.kind = Kind::cancel, .line = 1, .x = 1, .y = 2, .id = 9}},
        {"tap 100.25 50", {.kind = Kind::tap, .line = 1, .x = 100.25f, .y = 50}},
        {"drag 1 2 3 4", {.kind = Kind::drag, .line = 1, .x = 1, .y = 2, .x2 = 3, .y2 = 4}},
        {"drag 1 2 3 4 1",
         {.kind = Kind::drag, .line = 1, .x = 1, .y = 2, .x2 = 3, .y2 = 4, .frames = 1}},
        {"tap-node calculator/8", {.kind = Kind::tapNode, .line = 1, .name = "calculator/8"}},
        {"tap-node home", {.kind = Kind::tapNode, .line = 1, .name = "home"}},
        {"drag-node thumb0_1 cake",
         {.kind = Kind::dragNode, .line = 1, .name = "thumb0_1", .toName = "cake"}},
        {"drag-node a/b c/d 30",
         {.kind = Kind::dragNode, .line = 1, .name = "a/b", .toName = "c/d", .frames = 30}},
        {"key back", {.kind = Kind::key, .line = 1, .name = "back"}},
        {"set girl 2", {.kind = Kind::set, .line = 1, .name = "girl", .value = "2"}},
        {"set url=x a=b", {.kind = Kind::set, .line = 1, .name = "url=x", .value = "a=b"}},
        {"wait-net", {.kind = Kind::waitNet, .line = 1, .seconds = 10}},
        {"wait-net 2", {.kind = Kind::waitNet, .line = 1, .seconds = 2}},
        {"shot title.png", {.kind = Kind::shot, .line = 1, .name = "title.png"}},
        {"shot cake/step1.png", {.kind = Kind::shot, .line = 1, .name = "cake/step1.png"}},
        {"shot ./a.png", {.kind = Kind::shot, .line = 1, .name = "./a.png"}},
        {"shot ..a.png", {.kind = Kind::shot, .line = 1, .name = "..a.png"}},
        {"background", {.kind = Kind::background, .line = 1}},
        {"foreground", {.kind = Kind::foreground, .line = 1}},
        {"quit", {.kind = Kind::quit, .line = 1}},
        // Spacing and comments around the tokens.
        {"  \ttap\t1   2  ", {.kind = Kind::tap, .line = 1, .x = 1, .y = 2}},
        {"tap 1 2# no space before the comment", {.kind = Kind::tap, .line = 1, .x = 1, .y = 2}},
        {"wait 2\r", {.kind = Kind::wait, .line = 1, .seconds = 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseOne(c.line), c.expected) << c.line;
    }
}

TEST(ScriptParse, BadLinesNameTheProblem) {
    struct Case {
        const char* line;
        // Searched for anywhere in the message, so a row can leave out the "t.txt:1: " prefix or
        // the usage text; the first row pins the prefix.
        const char* fragment;
    };
    // Limits show up as pairs with the good lines: "wait 0" passes and "wait -0.001" is refused. A
    // negative time has its own message, apart from text that is no number. In the echo rows valid
    // UTF-8 stays as it is while stray and control bytes become \xNN, and a token of 41 characters
    // is cut to 40 plus an ellipsis. One literal there is split before "c" because a hex escape
    // takes in all hex digits that follow: "\x01c" would be a single escape.
    const Case cases[] = {
        {"jump 1", "t.txt:1: unknown command 'jump'"},
        {"Wait 1", "unknown command 'Wait'"},
        {"tapnode home", "unknown command 'tapnode'"},
        {"wait", "wait: missing argument (usage: wait S)"},
        {"wait 1 2", "wait: extra argument '2'"},
        {"wait x", "wait: 'x' is not a number of seconds"},
        {"wait 1s", "'1s' is not a number of seconds"},
        {"wait -1", "wait: '-1' is negative"},
        {"wait -0.001", "is negative"},
        {"wait nan", "'nan' is not a number of seconds"},
        {"wait inf", "'inf' is not a number of seconds"},
        {"wait 1e400", "'1e400' is not a number of seconds"},
        {"wait 0x10", "'0x10' is not a number of seconds"},
        {"wait 2000000", "'2000000' is more than 1000000 seconds"},
        {"ready", "ready: missing argument (usage: ready SCENE [S])"},
        {"ready Main-Menu", "'Main-Menu' is not a scene name"},
        {"ready MainMenu -2", "ready: '-2' is negative"},
        {"ready MainMenu 1 2", "ready: extra argument '2'"},
        {"down 1", "down: missing argument"},
        {"down 1 2 3 4", "down: extra argument '4'"},
        {"down a 2", "down: 'a' is not a coordinate"},
        {"move 1 inf", "move: 'inf' is not a coordinate"},
        {"up 1 1e39", "up: '1e39' is not a coordinate"},  // beyond float
        {"up 1 2 -1", "up: '-1' is not a finger id"},
        {"cancel 1 2 1.5", "cancel: '1.5' is not a finger id"},
        {"down 1 2 99999999999", "'99999999999' is not a finger id"},
        {"tap 1", "tap: missing argument (usage: tap X Y)"},
        {"tap 1 2 3", "tap: extra argument '3'"},
        {"drag 1 2 3", "drag: missing argument (usage: drag X1 Y1 X2 Y2 [FRAMES])"},
        {"drag 1 2 3 4 0", "drag: '0' is not a frame count"},
        {"drag 1 2 3 4 -5", "'-5' is not a frame count"},
        {"drag 1 2 3 4 2.5", "'2.5' is not a frame count"},
        {"drag 1 2 3 4 1000001", "'1000001' is not a frame count"},
        {"drag 1 2 3 4 5 6", "drag: extra argument '6'"},
        {"tap-node", "tap-node: missing argument"},
        {"tap-node a b", "tap-node: extra argument 'b'"},
        {"tap-node a//b", "'a//b' is not a node path"},
        {"tap-node /a", "'/a' is not a node path"},
        {"tap-node a/", "'a/' is not a node path"},
        {"drag-node a", "drag-node: missing argument (usage: drag-node PATH TO_PATH [FRAMES])"},
        {"drag-node a b 0", "drag-node: '0' is not a frame count"},
        {"drag-node a b/ 3", "'b/' is not a node path"},
        {"key", "key: missing argument (usage: key back)"},
        {"key home", "key: unknown key 'home'"},
        {"key Back", "unknown key 'Back'"},
        {"key back back", "key: extra argument 'back'"},
        {"set girl", "set: missing argument (usage: set KEY VALUE)"},
        {"set girl Anna Maria", "set: extra argument 'Maria'"},
        {"wait-net 1 2", "wait-net: extra argument '2'"},
        {"wait-net soon", "wait-net: 'soon' is not a number of seconds"},
        {"shot", "shot: missing argument"},
        {"shot /tmp/a.png", "'/tmp/a.png' is not a relative file name inside --shots"},
        {"shot ../a.png", "'../a.png' is not a relative file name"},
        {"shot a/../../b.png", "'a/../../b.png' is not a relative file name"},
        {"shot sub/..", "'sub/..' is not a relative file name"},
        {"shot a//b.png", "'a//b.png' is not a relative file name"},
        {"shot dir/", "'dir/' is not a relative file name"},
        {"shot .", "'.' is not a relative file name"},
        {"shot a.png b.png", "shot: extra argument 'b.png'"},
        {"background now", "background: extra argument 'now' (usage: background)"},
        {"foreground 1", "foreground: extra argument '1'"},
        {"quit 0", "quit: extra argument '0'"},
        // Tokens are echoed escaped and shortened: a message stays one readable line.
        {"wait ab\xff\x01"
         "c",
         "wait: 'ab\\xFF\\x01c' is not a number of seconds"},
        {"\xc3\xa9\xc0 1", "unknown command '\xc3\xa9\\xC0'"},
        {"wait 1234567890123456789012345678901234567890x",
         "wait: '1234567890123456789012345678901234567890…' is not a number"},
    };
    for (const Case& c : cases) {
        std::string message = errorOf(c.line);
        EXPECT_NE(message.find(c.fragment), std::string::npos)
            << c.line << "\n  got:      " << message << "\n  expected: " << c.fragment;
    }
}

TEST(ScriptParse, WholeFileKeepsOrderAndLineNumbers) {
    const std::string text =
        "# title screen, then the girls\r\n"
        "\r\n"
        "ready MainMenu\r\n"
        "   # indented comment\n"
        "\t\n"
        "tap-node start   # the big button\n"
        "wait 0.5\n"
        "quit";  // no newline at the end
    auto parsed = engine::parseScript(text, "menu.txt");
    // The streamed message is evaluated only when the assertion fails, so std::get<ParseError>
    // does not throw on a good parse.
    ASSERT_TRUE(std::holds_alternative<Script>(parsed)) << std::get<ParseError>(parsed).message;
    const auto& cmds = std::get<Script>(parsed).commands;
    // Fatal, because the checks below index cmds[0] to cmds[3].
    ASSERT_EQ(cmds.size(), 4u);
    // The parentheses around the expected command are needed: the preprocessor would take the
    // commas inside the braces as separating macro arguments.
    EXPECT_EQ(cmds[0],
              (ScriptCommand{.kind = Kind::ready, .line = 3, .seconds = 10, .name = "MainMenu"}));
    EXPECT_EQ(cmds[1], (ScriptCommand{.kind = Kind::tapNode, .line = 6, .name = "start"}));
    EXPECT_EQ(cmds[2], (ScriptCommand{.kind = Kind::wait, .line = 7, .seconds = 0.5}));
    EXPECT_EQ(cmds[3], (ScriptCommand{.kind = Kind::quit, .line = 8}));
}

TEST(ScriptParse, EmptyAndCommentOnlyScriptsHaveNoCommands) {
    // In the last text "#wait x" would be an error if it were parsed; behind the "#" it is
    // skipped.
    for (const char* text : {"", "\n\n", "# nothing\n   \n#wait x\n"}) {
        auto parsed = engine::parseScript(text, "t.txt");
        ASSERT_TRUE(std::holds_alternative<Script>(parsed)) << text;
        EXPECT_TRUE(std::get<Script>(parsed).commands.empty()) << text;
    }
}

TEST(ScriptParse, OneBadLineRefusesTheWholeScriptNamingFileAndLine) {
    auto parsed = engine::parseScript("wait 1\n# ok\nwait x\nquit\n", "demo.txt");
    ASSERT_TRUE(std::holds_alternative<ParseError>(parsed));
    EXPECT_EQ(std::get<ParseError>(parsed).message,
              "demo.txt:3: wait: 'x' is not a number of seconds");
}

TEST(ScriptParse, OddBytesAreRefusedNotCrashedOn) {
    std::string text = "tap 1 2\n";
    // The length 7 covers w, a, NUL, i, t, blank and 1. Without it the string would end at the NUL
    // and the line would read just "wa".
    text += std::string("wa\0it 1", 7);
    text += "\n\xff\xfe 3\n";
    std::string message = errorOf(text);
    EXPECT_EQ(message, "t.txt:2: unknown command 'wa\\x00it'");
}

TEST(ScriptParse, CommandWordNamesEveryKind) {
    // These three are spelled out because their words have a hyphen where the enumerators have a
    // capital letter.
    EXPECT_EQ(engine::commandWord(Kind::tapNode), "tap-node");
    EXPECT_EQ(engine::commandWord(Kind::dragNode), "drag-node");
    EXPECT_EQ(engine::commandWord(Kind::waitNet), "wait-net");
    // Every word round-trips through the parser to its own kind.
    for (int k = static_cast<int>(Kind::wait); k <= static_cast<int>(Kind::quit); ++k) {
        // The cast walks the enumerators by value from wait to quit, so a new kind is covered only
        // if it lies between those two.
        std::string_view word = engine::commandWord(static_cast<Kind>(k));
        EXPECT_NE(word, "?") << k;
        // A bare word may well be refused for a missing argument, as "wait" is, or accepted, as
        // "quit" is. Both pass, since only "unknown command" counts against the word.
        EXPECT_EQ(errorOf(std::string(word)).find("unknown command"), std::string::npos) << word;
    }
}

}  // namespace
