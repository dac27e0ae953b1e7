#include "engine/runner/script.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/text_escape.h"
#include "engine/graph/number_text.h"
#include "engine/platform/kv_store.h"
#include "engine/runner/options.h"

namespace engine {
namespace {

using Kind = ScriptCommand::Kind;

// What one argument slot holds, and so how it is checked and where it goes.
enum class Arg {
    seconds,
    x,
    y,
    x2,
    y2,
    id,
    frames,
    scene,
    path,
    toPath,
    shotFile,
    keyName,
    setKey,
    setValue
};

// `required` must not exceed args.size(). parseLine accepts an argument count between those two
// numbers, so a row that broke this rule could not be satisfied.
struct CommandRow {
    std::string_view word;      // as written in a script
    Kind kind;                  // what it becomes
    std::string_view usage;     // shown when the argument count is wrong
    std::vector<Arg> args;      // in order; the first `required` must be present
    std::size_t required;       // the rest are optional
    double defaultSeconds = 0;  // ScriptCommand::seconds when an optional S is left out
};

// Every command: the data lives here, the checking is written once in parseArg.
const std::vector<CommandRow>& commandTable() {
    // Built on the first call and constant afterwards, so the row pointers from findCommand stay
    // valid for the rest of the run.
    static const std::vector<CommandRow> table = {
        {"wait", Kind::wait, "wait S", {Arg::seconds}, 1},
        {"ready", Kind::ready, "ready SCENE [S]", {Arg::scene, Arg::seconds}, 1, 10},
        {"down", Kind::down, "down X Y [ID]", {Arg::x, Arg::y, Arg::id}, 2},
        {"move", Kind::move, "move X Y [ID]", {Arg::x, Arg::y, Arg::id}, 2},
        {"up", Kind::up, "up X Y [ID]", {Arg::x, Arg::y, Arg::id}, 2},
        {"cancel", Kind::cancel, "cancel X Y [ID]", {Arg::x, Arg::y, Arg::id}, 2},
        {"tap", Kind::tap, "tap X Y", {Arg::x, Arg::y}, 2},
        {"drag",
         Kind::drag,
         "drag X1 Y1 X2 Y2 [FRAMES]",
         {Arg::x, Arg::y, Arg::x2, Arg::y2, Arg::frames},
         4},
        {"tap-node", Kind::tapNode, "tap-node PATH", {Arg::path}, 1},
        {"drag-node",
         Kind::dragNode,
         "drag-node PATH TO_PATH [FRAMES]",
         {Arg::path, Arg::toPath, Arg::frames},
         2},
        {"key", Kind::key, "key back", {Arg::keyName}, 1},
        // KEY and VALUE are both plain tokens; the runner types VALUE as --set does.
        {"set", Kind::set, "set KEY VALUE", {Arg::setKey, Arg::setValue}, 2},
        {"wait-net", Kind::waitNet, "wait-net [S]", {Arg::seconds}, 0, 10},
        {"shot", Kind::shot, "shot FILE", {Arg::shotFile}, 1},
        {"background", Kind::background, "background", {}, 0},
        {"foreground", Kind::foreground, "foreground", {}, 0},
        {"quit", Kind::quit, "quit", {}, 0},
    };
    return table;
}

// The comparison is exact, so "Tap" is not "tap". An unknown word gives null, which parseLine
// turns into an error.
const CommandRow* findCommand(std::string_view word) {
    for (const CommandRow& row : commandTable()) {
        if (row.word == word) return &row;
    }
    return nullptr;
}

// A token of the script as error messages echo it: shortened, odd bytes escaped.
std::string quoted(std::string_view text) {
    return shownToken(text);
}

// Splits `text` at `sep`, keeping empty parts.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t end = text.find(sep, start);
        // For the last part `end` is npos, and the huge length that results is cut by substr to
        // what remains. "a//b" gives "a", "" and "b", and an empty text gives one empty part, so
        // the result has at least one element.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Relies on split keeping empty parts: "/a", "a/" and "a//b" each produce an empty name and are
// refused.
bool isNodePath(std::string_view path) {
    for (std::string_view name : split(path, '/')) {
        if (name.empty()) return false;
    }
    return true;
}

// A shot lands in the --shots folder and must not be able to write anywhere else.
bool isPlainRelativeFile(std::string_view file) {
    // The test for empty comes first because front() needs at least one character.
    if (file.empty() || file.front() == '/') return false;
    std::vector<std::string_view> parts = split(file, '/');
    for (std::string_view part : parts) {
        if (part.empty() || part == "..") return false;
    }
    // A "." is refused only as the last part, where it would name a folder instead of a file:
    // "./a.png" passes and "cake/." does not.
    return parts.back() != ".";
}

// Checks `token` as an argument of kind `arg` and stores it into `cmd`; returns what is wrong.
std::optional<std::string> parseArg(Arg arg, std::string_view token, ScriptCommand& cmd) {
    switch (arg) {
        case Arg::seconds: {
            auto s = toDouble(token);
            if (!s) return quoted(token) + " is not a number of seconds";
            if (*s < 0) return quoted(token) + " is negative: seconds must be >= 0";
            if (*s > kMaxSeconds) {
                return quoted(token) + " is more than " +
                       std::to_string(static_cast<long>(kMaxSeconds)) + " seconds";
            }
            cmd.seconds = *s;
            return std::nullopt;
        }
        case Arg::x:
        case Arg::y:
        case Arg::x2:
        case Arg::y2: {
            auto v = toFloating<float>(token);
            if (!v) return quoted(token) + " is not a coordinate";
            float& field = arg == Arg::x    ? cmd.x
                           : arg == Arg::y  ? cmd.y
                           : arg == Arg::x2 ? cmd.x2
                                            : cmd.y2;
            field = *v;
            return std::nullopt;
        }
        case Arg::id: {
            auto id = toInt<int>(token);
            if (!id || *id < 0) return quoted(token) + " is not a finger id (a whole number >= 0)";
            cmd.id = *id;
            return std::nullopt;
        }
        case Arg::frames: {
            auto n = toInt<int>(token);
            if (!n || *n < 1 || *n > kMaxDragFrames) {
                return quoted(token) + " is not a frame count (a whole number from 1 to " +
                       std::to_string(kMaxDragFrames) + ")";
            }
            cmd.frames = *n;
            return std::nullopt;
        }
        case Arg::scene:
            if (!isSceneName(token)) {
                return quoted(token) + " is not a scene name (letters, digits and '_' only)";
            }
            cmd.name = token;
            return std::nullopt;
        case Arg::path:
        case Arg::toPath:
            if (!isNodePath(token)) {
                return quoted(token) + " is not a node path (names separated by single '/')";
            }
            (arg == Arg::path ? cmd.name : cmd.toName) = token;
            return std::nullopt;
        case Arg::shotFile:
            if (!isPlainRelativeFile(token)) {
                return quoted(token) +
                       " is not a relative file name inside --shots (no '/' at the start, no '..')";
            }
            cmd.name = token;
            return std::nullopt;
        case Arg::keyName:
            if (token != "back")
                return "unknown key " + quoted(token) + " (the only key is 'back')";
            cmd.name = token;
            return std::nullopt;
        case Arg::setKey:
            cmd.name = token;
            return std::nullopt;
        case Arg::setValue:
            if (token.size() > KeyValueStore::kMaxValueBytes) {
                return "the value is " + std::to_string(token.size()) + " bytes, more than the " +
                       std::to_string(KeyValueStore::kMaxValueBytes) + " a stored value may have";
            }
            cmd.value = token;
            return std::nullopt;
    }
    return "unhandled argument";
}

// The tokens of one line, the comment removed.
std::vector<std::string_view> tokens(std::string_view line) {
    // With no '#', find gives npos and substr keeps the whole line. The cut ignores token borders:
    // "tap 1 2#x" leaves "tap", "1" and "2".
    line = line.substr(0, line.find('#'));
    constexpr std::string_view kSpace = " \t\r\v\f";
    std::vector<std::string_view> out;
    for (std::size_t pos = line.find_first_not_of(kSpace); pos != std::string_view::npos;) {
        // A token that touches the end of the line gives npos here; substr then takes the rest,
        // and the search from npos finds nothing, which ends the loop.
        std::size_t end = line.find_first_of(kSpace, pos);
        out.push_back(line.substr(pos, end - pos));
        pos = line.find_first_not_of(kSpace, end);
    }
    return out;
}

// Parses one non-empty line; returns the message (without "file:line: ") on failure.
std::optional<std::string> parseLine(const std::vector<std::string_view>& words,
                                     ScriptCommand& cmd) {
    // `words` must not be empty; parseScript skips blank lines before it calls.
    const CommandRow* row = findCommand(words[0]);
    if (row == nullptr) return "unknown command " + quoted(words[0]);
    std::string prefix = std::string(row->word) + ": ";
    std::size_t given = words.size() - 1;
    if (given < row->required) {
        return prefix + "missing argument (usage: " + std::string(row->usage) + ")";
    }
    if (given > row->args.size()) {
        // words[0] is the command, so argument i sits at i + 1 and the first surplus one at
        // args.size() + 1. For "tap 1 2 3" that is words[3], the "3".
        return prefix + "extra argument " + quoted(words[row->args.size() + 1]) +
               " (usage: " + std::string(row->usage) + ")";
    }
    cmd.kind = row->kind;
    // Set before the arguments are read, so that a given S replaces it: "ready menu" keeps 10 and
    // "ready menu 3" ends with 3.
    cmd.seconds = row->defaultSeconds;
    for (std::size_t i = 0; i < given; ++i) {
        if (auto problem = parseArg(row->args[i], words[i + 1], cmd)) return prefix + *problem;
    }
    return std::nullopt;
}

}  // namespace

std::variant<Script, ParseError> parseScript(const std::string& text, const std::string& fileName) {
    Script script;
    int lineNo = 0;
    double waited = 0;  // the seconds the script's waits come to so far
    for (std::string_view line : split(text, '\n')) {
        ++lineNo;
        std::vector<std::string_view> words = tokens(line);
        if (words.empty()) continue;
        ScriptCommand cmd;
        cmd.line = lineNo;
        if (auto problem = parseLine(words, cmd)) {
            return ParseError{fileName + ":" + std::to_string(lineNo) + ": " + *problem};
        }
        // Each wait is bounded, and so is their sum: a script of many long waits would run for
        // days of wall time.
        if (cmd.kind == ScriptCommand::Kind::wait && (waited += cmd.seconds) > kMaxSeconds) {
            return ParseError{fileName + ":" + std::to_string(lineNo) +
                              ": wait: the script's waits come to more than " +
                              std::to_string(static_cast<long>(kMaxSeconds)) + " seconds"};
        }
        script.commands.push_back(std::move(cmd));
    }
    return script;
}

// Searches the parser's own table, so both directions agree on the spelling. "?" is the answer for
// a value that has no row.
std::string_view commandWord(ScriptCommand::Kind kind) {
    for (const CommandRow& row : commandTable()) {
        if (row.kind == kind) return row.word;
    }
    return "?";
}

}  // namespace engine
