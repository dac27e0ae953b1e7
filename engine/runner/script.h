// Script: the headless input script, parsed into a list of commands. Parsing only: the runner
// executes the commands (rounding `wait` to whole frames, finding nodes, writing shots).
//
//   auto parsed = engine::parseScript(fileText, "demo.txt");
//   if (auto* err = std::get_if<engine::ParseError>(&parsed)) { print err->message; exit 2; }
//   for (const engine::ScriptCommand& c : std::get<engine::Script>(parsed).commands) run(c);
//
// Syntax: one command a line; '#' starts a comment anywhere on the line; blank lines are ignored;
// tokens are split on spaces and tabs (a trailing '\r' from a Windows editor is whitespace too).
// Command words are lower case and exact. Arguments:
//   S       seconds: a finite decimal number, 0 <= S <= kMaxSeconds ("0.5", "2", "1e-1")
//   X, Y    design units: any finite float, negative allowed (off-screen points)
//   ID      finger: a whole number >= 0;   FRAMES: a whole number, 1 <= FRAMES <= kMaxDragFrames
//   SCENE   a layer class name, [A-Za-z0-9_]+
//   PATH    node names separated by '/', no empty name ("calculator/8", not "a//b" or "/a")
//   FILE    (shot) a relative name inside --shots: not absolute, no "..", no empty or "." last
//   part;
//           subfolders are allowed ("cake/step1.png")
//   KEY VALUE (set) one token each: a value cannot hold spaces or '#', and cannot be empty (use
//           --set KEY= for that); it is typed like --set by the runner.
// A script that breaks any rule is refused as a whole: parseScript returns a ParseError naming the
// file and line, "demo.txt:3: wait: 'x' is not a number of seconds". It never throws.
// Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/content/parse_error.h"

namespace engine {

// One line of a script. Fields a command does not use keep their defaults.
struct ScriptCommand {
    enum class Kind {
        wait,
        ready,
        down,
        move,
        up,
        cancel,
        tap,
        drag,
        tapNode,
        dragNode,
        key,
        set,
        waitNet,
        shot,
        background,
        foreground,
        quit
    };
    Kind kind = Kind::quit;
    int line = 0;        // 1-based line number in the file
    double seconds = 0;  // wait S; ready's S and wait-net's S (default 10)
    std::string name{};  // ready SCENE, tap-node / drag-node PATH, shot FILE, set KEY, key ("back")
    std::string toName{};                // drag-node TO_PATH
    std::string value{};                 // set VALUE (one token)
    float x = 0, y = 0, x2 = 0, y2 = 0;  // down/move/up/cancel/tap X Y; drag X1 Y1 (x, y) X2 Y2
    int id = 0;                          // finger of down/move/up/cancel, default 0
    int frames = 10;                     // drag / drag-node FRAMES, default 10

    bool operator==(const ScriptCommand&) const = default;  // field by field (tests)
};

// A whole script, in file order.
struct Script {
    std::vector<ScriptCommand> commands;
};

// Parses the text of a script; `fileName` only labels the error messages.
std::variant<Script, ParseError> parseScript(const std::string& text, const std::string& fileName);

// The command word as written in a script: Kind::tapNode -> "tap-node".
std::string_view commandWord(ScriptCommand::Kind kind);

}  // namespace engine
