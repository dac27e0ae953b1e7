// Options: the `minimart` command line, parsed into a plain struct. Parsing only: nothing is
// opened, checked on disk or started here; the runner acts on the result.
//
//   auto parsed = engine::parseOptions(argc, argv);
//   if (auto* err = std::get_if<engine::ParseError>(&parsed)) { fputs(err->message...); exit 2; }
//   const engine::Options& opt = std::get<engine::Options>(parsed);  // opt.help: print usageText()
//
// An option takes its value as the next argument (`--seed 7`, even when it starts with '-', so that
// `--trace -` and `--seconds -1` mean what they say) or after '=' (`--seed=7`). A value option
// given twice keeps the last value; `--set` accumulates. Every value must be non-empty (`--set K=`
// is fine: its value is empty, the argument is not). On bad input parseOptions returns a ParseError
// whose message names the option and the offending text; it never throws and never exits.
// Pure and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/content/parse_error.h"

namespace engine {

// Everything the command line can say; defaults are a plain windowed run.
struct Options {
    bool headless = false;          // --headless, implied by --script
    std::string scriptFile;         // --script FILE
    std::string traceFile;          // --trace FILE ('-' = standard output); empty = no trace
    std::optional<double> seconds;  // --seconds S (0 <= S <= kMaxSeconds)
    std::string dataDir;      // --data-dir DIR; empty = Files::defaultWritableDir(the app's name)
    std::string assetsDir;    // --assets DIR; empty = the build's assets folder
    std::string promoServer;  // --promo-server URL; empty = the build setting
    std::uint32_t seed = 1;   // --seed N (unsigned 32-bit decimal)
    bool seedGiven = false;   // true when --seed was on the command line
    std::string shotsDir = ".";  // --shots DIR
    std::string startScene;      // --start SCENE (a layer class name, [A-Za-z0-9_]+)
    std::vector<std::pair<std::string, std::string>> sets;  // --set KEY=VALUE, in order
    std::string javaClassPath;                              // --java-classpath PATH
    long monkey = 0;  // --monkey N: random inputs instead of a script
    std::string monkeyReplay = "monkey-replay.txt";  // --monkey-replay FILE
    bool invariants = false;                         // --invariants (on with --monkey)
    bool verbose = false;                            // --verbose
    bool help = false;                               // --help / -h
    bool version = false;                            // --version
};

// Parses argv[1..argc-1]; argv[0] is skipped.
std::variant<Options, ParseError> parseOptions(int argc, const char* const* argv);

// The help text of `program` listing every option, one per line, ending with a newline; NAME in
// it stands for the program.
std::string usageText(const std::string& program);

// True for a layer class name as --start and `ready` take it: one or more of [A-Za-z0-9_].
bool isSceneName(std::string_view name);

}  // namespace engine
