#include "engine/runner/options.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/text_escape.h"
#include "engine/graph/number_text.h"
#include "engine/platform/kv_store.h"

namespace engine {
namespace {

// Sets one option from its value; returns what is wrong with the value, or nullopt when it is fine.
using Apply = std::optional<std::string> (*)(Options&, std::string_view value);

// An empty metavar is what makes a row a flag: parseOptions then refuses an attached value and
// calls apply with an empty view. The other rows get a non-empty value, so their apply functions
// need no test for an empty one.
struct OptionRow {
    std::string_view name;     // "--seed"
    std::string_view metavar;  // "N"; empty for a flag
    std::string_view help;     // one or more lines of the usage text, '\n'-separated
    Apply apply;
};

// A token of the command line as error messages echo it: shortened, odd bytes escaped.
std::string quoted(std::string_view text) {
    return shownToken(text);
}

std::optional<std::string> setSeconds(Options& o, std::string_view v) {
    auto s = toDouble(v);
    if (!s) return quoted(v) + " is not a number";
    if (*s < 0) return quoted(v) + " is negative";
    // Zero and kMaxSeconds itself both pass. The cast to long keeps std::to_string from printing
    // the limit with six decimals.
    if (*s > kMaxSeconds)
        return quoted(v) + " is more than " + std::to_string(static_cast<long>(kMaxSeconds)) +
               " seconds";
    o.seconds = *s;
    return std::nullopt;
}

std::optional<std::string> setSeed(Options& o, std::string_view v) {
    auto r = toIntRange<std::uint32_t>(v);
    // Tested before the missing value, so that 4294967296 is reported as out of range and not as
    // something other than a number.
    if (r.outOfRange) return quoted(v) + " is out of range (0 to 4294967295)";
    if (!r.value) return quoted(v) + " is not a whole number";
    o.seed = *r.value;
    // Tells `--seed 1` from the default of 1: a windowed run without --seed is seeded from the
    // clock instead.
    o.seedGiven = true;
    return std::nullopt;
}

std::optional<std::string> setMonkey(Options& o, std::string_view v) {
    constexpr long kMaxInputs = 1'000'000'000;
    auto r = toIntRange<long>(v);
    if (!r.value && !r.outOfRange) return quoted(v) + " is not a whole number";
    // The order of the tests matters: *r.value is read only when outOfRange is false, and the line
    // above has already returned if the value is missing in that case. The limits are spelled out
    // again in the message, so a change to kMaxInputs has to be made there too.
    if (r.outOfRange || *r.value < 1 || *r.value > kMaxInputs) {
        return quoted(v) + " is out of range (1 to 1000000000)";
    }
    // At least 1 here, which leaves 0 in Options to mean that no monkey run was asked for.
    o.monkey = *r.value;
    o.headless = true;
    o.invariants = true;
    return std::nullopt;
}

std::optional<std::string> setStart(Options& o, std::string_view v) {
    if (!isSceneName(v)) return quoted(v) + " is not a scene name (letters, digits and '_' only)";
    o.startScene = v;
    return std::nullopt;
}

std::optional<std::string> addSet(Options& o, std::string_view v) {
    auto eq = v.find('=');
    if (eq == std::string_view::npos) return quoted(v) + " is not KEY=VALUE";
    if (eq == 0) return quoted(v) + " has an empty key";
    if (v.size() - eq - 1 > KeyValueStore::kMaxValueBytes) {
        return "the value of " + quoted(v.substr(0, eq)) + " is " +
               std::to_string(v.size() - eq - 1) + " bytes, more than the " +
               std::to_string(KeyValueStore::kMaxValueBytes) + " a stored value may have";
    }
    o.sets.emplace_back(std::string(v.substr(0, eq)), std::string(v.substr(eq + 1)));
    return std::nullopt;
}

// Stores a plain string value into the member `field`.
template <std::string Options::*field>
std::optional<std::string> setString(Options& o, std::string_view v) {
    // Copies the characters, so the Options does not depend on argv staying alive.
    o.*field = v;
    return std::nullopt;
}

// Every option, in the order the usage text lists them. Flags have no metavar.
const OptionRow kOptions[] = {
    {"--headless", "", "no window, no audio device, simulated clock",
     [](Options& o, std::string_view) -> std::optional<std::string> {
         o.headless = true;
         return std::nullopt;
     }},
    {"--script", "FILE", "scripted input, one command a line; implies --headless",
     [](Options& o, std::string_view v) -> std::optional<std::string> {
         o.scriptFile = v;
         o.headless = true;
         return std::nullopt;
     }},
    {"--trace", "FILE", "event trace as JSON lines; '-' is standard output",
     &setString<&Options::traceFile>},
    {"--seconds", "S", "headless: stop after S simulated seconds (default: end of script)",
     &setSeconds},
    {"--data-dir", "DIR",
     "writable directory: key-value store, downloads, snapshot\n"
     "(default: $XDG_DATA_HOME/NAME, else ~/.local/share/NAME)",
     &setString<&Options::dataDir>},
    {"--assets", "DIR", "resource root (default: the assets folder of the build or install)",
     &setString<&Options::assetsDir>},
    {"--promo-server", "URL", "promotion server address, overriding the build setting",
     &setString<&Options::promoServer>},
    {"--seed", "N", "seed of every random choice, 0 to 4294967295 (headless default 1)", &setSeed},
    {"--shots", "DIR", "folder for `shot` screenshots (default: current folder)",
     &setString<&Options::shotsDir>},
    {"--start", "SCENE",
     "after the launch sequence, switch at once (no fade) to the scene whose\n"
     "layer class is SCENE, for development",
     &setStart},
    {"--set", "KEY=VALUE",
     "store a key before launch, as the Java activity could (repeatable);\n"
     "true/false is a boolean, a decimal integer an integer, anything else a string",
     &addSet},
    {"--java-classpath", "PATH", "class path holding the Java activity (headless: none without it)",
     &setString<&Options::javaClassPath>},
    {"--monkey", "N",
     "headless: N random inputs through the whole game instead of a script, the\n"
     "invariants checked after every frame; with --seed",
     &setMonkey},
    {"--monkey-replay", "FILE",
     "where --monkey writes its inputs as a script (default: monkey-replay.txt)",
     &setString<&Options::monkeyReplay>},
    {"--invariants", "",
     "headless: check the game's invariants after every frame; a broken one ends\n"
     "the run with status 1",
     [](Options& o, std::string_view) -> std::optional<std::string> {
         o.invariants = true;
         return std::nullopt;
     }},
    {"--verbose", "", "also print the debug log lines on the terminal (the trace always has them)",
     [](Options& o, std::string_view) -> std::optional<std::string> {
         o.verbose = true;
         return std::nullopt;
     }},
    {"--version", "", "print the game's version and exit",
     [](Options& o, std::string_view) -> std::optional<std::string> {
         o.version = true;
         return std::nullopt;
     }},
    {"--help", "", "print this text and exit",
     [](Options& o, std::string_view) -> std::optional<std::string> {
         o.help = true;
         return std::nullopt;
     }},
};

const OptionRow* findOption(std::string_view name) {
    // The alias is mapped before the search, so later messages and the usage text know the option
    // only as --help.
    if (name == "-h") name = "--help";
    for (const OptionRow& row : kOptions) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace

bool isSceneName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        // Plain ASCII ranges, unlike std::isalnum, do not vary with the locale and are well
        // defined for negative char values.
        bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::variant<Options, ParseError> parseOptions(int argc, const char* const* argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg;
        // Stays empty when nothing is attached, which differs from an attached but empty value:
        // `--seed` goes on to take the next argument, while `--seed=` is refused.
        std::optional<std::string_view> value;
        // "--opt=value"; short options and bare words have no attached value.
        if (arg.starts_with("--")) {
            // Cuts at the first '=' only, so `--set=K=V` gives the name --set and the value K=V,
            // which addSet then splits again.
            if (auto eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            }
        }
        const OptionRow* row = findOption(name);
        if (row == nullptr) {
            if (!arg.starts_with("-")) return ParseError{"unexpected argument " + quoted(arg)};
            // Echoes the name without its attached value: `--sed=7` is reported as --sed.
            return ParseError{"unknown option " + quoted(name)};
        }
        std::string prefix = std::string(row->name) + ": ";
        if (row->metavar.empty()) {
            if (value) return ParseError{prefix + "takes no value"};
        } else if (!value) {
            // The bound is checked before argv is read, as the entry at argc is a null pointer,
            // from which no string_view can be built.
            if (i + 1 >= argc) return ParseError{prefix + "missing " + std::string(row->metavar)};
            // Stepping i here consumes the value, so the loop does not take it for an option of
            // its own, whatever it starts with.
            value = argv[++i];
        }
        // Flags are left out first because their value is unset, and reading through it would be
        // undefined.
        if (!row->metavar.empty() && value->empty()) {
            return ParseError{prefix + "empty " + std::string(row->metavar)};
        }
        if (auto problem = row->apply(options, value.value_or(""))) {
            return ParseError{prefix + *problem};
        }
    }
    return options;
}

std::string usageText(const std::string& program) {
    constexpr std::size_t kHelpColumn = 30;
    std::string usage = "Usage: " + program + " [options]";
    usage.resize(std::max(usage.size() + 1, kHelpColumn + 1), ' ');
    std::string text = usage + "with no options: the game in a window\n";
    for (const OptionRow& row : kOptions) {
        std::string head = "  " + std::string(row.name);
        if (row.name == "--help") head = "  -h, --help";
        if (!row.metavar.empty()) head += " " + std::string(row.metavar);
        head.resize(std::max(head.size() + 2, kHelpColumn), ' ');
        std::string_view help = row.help;
        for (bool first = true; !help.empty(); first = false) {
            auto nl = help.find('\n');
            text += first ? head : std::string(kHelpColumn, ' ');
            text += help.substr(0, nl);
            text += '\n';
            help = nl == std::string_view::npos ? std::string_view() : help.substr(nl + 1);
        }
    }
    text +=
        "Exit status 0 for a normal end; 1 for a broken invariant; 2 for bad arguments, a script "
        "error, a resource folder\n"
        "without the game's assets or a trace that cannot be written (the message names the line\n"
        "or the file).\n";
    for (std::size_t at = text.find("NAME"); at != std::string::npos; at = text.find("NAME", at)) {
        text.replace(at, 4, program);
        at += program.size();
    }
    return text;
}

}  // namespace engine
