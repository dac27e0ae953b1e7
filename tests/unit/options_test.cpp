/*
 * Checks the command-line parser from three sides: the fields an accepted line fills in, the
 * message a refused line gives, and whether the usage text agrees with the options the parser
 * knows. Each command line goes through parse(), which returns either Options or a ParseError.
 * Tests of accepted lines use parseOk(), which unwraps the result and turns an error into a test
 * failure; tests of refused lines look at the error's message. The tests share no state, so they
 * can run in any order.
 */
#include "engine/runner/options.h"
#include "engine/platform/kv_store.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::Options;
using engine::ParseError;
using Sets = std::vector<std::pair<std::string, std::string>>;

// Parses `args` as if they followed the program name.
std::variant<Options, ParseError> parse(std::vector<const char*> args) {
    // The vector is the function's own copy, so the caller's list stays as it was. With no
    // arguments argc is 1. No null pointer follows the last element, so the parser has to stop at
    // argc.
    args.insert(args.begin(), "minimart");
    return engine::parseOptions(static_cast<int>(args.size()), args.data());
}

// ADD_FAILURE records the error without leaving the function, which a fatal assertion could not do
// here because the function returns a value. The caller then goes on with default Options, so its
// own expectations may fail as well; the parser's message is the one to read first.
Options parseOk(const std::vector<const char*>& args) {
    auto parsed = parse(args);
    if (auto* err = std::get_if<ParseError>(&parsed)) {
        ADD_FAILURE() << err->message;
        return {};
    }
    return std::get<Options>(parsed);
}

TEST(OptionsParse, NoArgumentsIsAPlainWindowedRun) {
    Options o = parseOk({});
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.seed, 1u);
    // Separates the default seed from a seed of 1 typed by the user, which would leave the same
    // number in seed.
    EXPECT_FALSE(o.seedGiven);
    EXPECT_FALSE(o.seconds.has_value());
    EXPECT_EQ(o.shotsDir, ".");
    EXPECT_TRUE(o.scriptFile.empty() && o.traceFile.empty() && o.dataDir.empty());
    EXPECT_TRUE(o.sets.empty());
}

TEST(OptionsParse, EveryOptionInBothForms) {
    // The same command line written with separate values and with '=' must mean the same.
    const std::vector<std::vector<const char*>> forms = {
        {"--script",         "s.txt",       "--trace",        "-",
         "--seconds",        "2.5",         "--data-dir",     "/d",
         "--assets",         "/a",          "--promo-server", "http://h:1/",
         "--seed",           "4294967295",  "--shots",        "out",
         "--start",          "CakeScene_2", "--set",          "girl=1",
         "--java-classpath", "x.jar:y.jar"},
        {"--script=s.txt", "--trace=-", "--seconds=2.5", "--data-dir=/d", "--assets=/a",
         "--promo-server=http://h:1/", "--seed=4294967295", "--shots=out", "--start=CakeScene_2",
         "--set=girl=1", "--java-classpath=x.jar:y.jar"},
    };
    for (const auto& args : forms) {
        Options o = parseOk(args);
        // Neither form contains --headless, so another option must have set the flag. The next
        // test shows that --trace alone does not.
        EXPECT_TRUE(o.headless) << "--script implies --headless";
        EXPECT_EQ(o.scriptFile, "s.txt");
        EXPECT_EQ(o.traceFile, "-");
        EXPECT_EQ(o.seconds, 2.5);
        EXPECT_EQ(o.dataDir, "/d");
        EXPECT_EQ(o.assetsDir, "/a");
        EXPECT_EQ(o.promoServer, "http://h:1/");
        // The largest seed accepted; 4294967296 is among the refused values further down.
        EXPECT_EQ(o.seed, 4294967295u);
        EXPECT_TRUE(o.seedGiven);
        EXPECT_EQ(o.shotsDir, "out");
        EXPECT_EQ(o.startScene, "CakeScene_2");
        // In "--set=girl=1" the first '=' ends the option's name and the second ends the key,
        // leaving "1" as the value.
        EXPECT_EQ(o.sets, (Sets{{"girl", "1"}}));
        EXPECT_EQ(o.javaClassPath, "x.jar:y.jar");
        EXPECT_FALSE(o.help);
    }
}

TEST(OptionsParse, FlagsSetsAndRepeats) {
    EXPECT_TRUE(parseOk({"--headless"}).headless);
    EXPECT_TRUE(parseOk({"--verbose"}).verbose);
    EXPECT_FALSE(parseOk({"--headless"}).verbose);
    EXPECT_TRUE(parseOk({"--help"}).help);
    EXPECT_TRUE(parseOk({"-h"}).help);
    EXPECT_TRUE(parseOk({"--version"}).version);
    EXPECT_FALSE(parseOk({"--help"}).version);
    EXPECT_FALSE(parseOk({"--trace", "t.jsonl"}).headless);

    Options o = parseOk({"--set", "a=1", "--set=url=http://x/?q=1", "--set", "empty=", "--set",
                         "a=2", "--seed", "7", "--seed", "0", "--shots", "x", "--shots", "y"});
    EXPECT_EQ(o.sets, (Sets{{"a", "1"}, {"url", "http://x/?q=1"}, {"empty", ""}, {"a", "2"}}))
        << "--set keeps every pair in order; a value may hold '=' or be empty";
    EXPECT_EQ(o.seed, 0u) << "a repeated option keeps the last value";
    EXPECT_EQ(o.shotsDir, "y");

    // An explicit 0 is a stored value, not the same as leaving the option out: an empty optional
    // would compare unequal to 0.0.
    EXPECT_EQ(parseOk({"--seconds", "0"}).seconds, 0.0);
    EXPECT_EQ(parseOk({"--seconds", "1e3"}).seconds, 1000.0);
}

TEST(OptionsParse, BadCommandLinesNameTheProblem) {
    struct Case {
        std::vector<const char*> args;
        const char* fragment;
    };
    // One byte more than a stored value may have (a test only: the system's argument limit is
    // lower).
    const std::string bigSet = "big=" + std::string(engine::KeyValueStore::kMaxValueBytes + 1, 'x');
    // The entries hold plain pointers, so bigSet has to outlive this table. Its value is 1048576 +
    // 1 = 1048577 bytes; the four bytes of "big=" are not counted in the message. The long seed
    // has 41 characters and is echoed as its first 40 followed by an ellipsis.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--Headless"}, "unknown option '--Headless'"},
        {{"script.txt"}, "unexpected argument 'script.txt'"},
        {{"--headless=yes"}, "--headless: takes no value"},
        {{"--help=1"}, "--help: takes no value"},
        {{"--script"}, "--script: missing FILE"},
        {{"--headless", "--seed"}, "--seed: missing N"},
        {{"--trace="}, "--trace: empty FILE"},
        {{"--data-dir", ""}, "--data-dir: empty DIR"},
        {{"--seconds", "abc"}, "--seconds: 'abc' is not a number"},
        {{"--seconds", "2s"}, "--seconds: '2s' is not a number"},
        {{"--seconds", " 2"}, "--seconds: ' 2' is not a number"},
        {{"--seconds", "nan"}, "--seconds: 'nan' is not a number"},
        {{"--seconds", "inf"}, "--seconds: 'inf' is not a number"},
        {{"--seconds", "-1"}, "--seconds: '-1' is negative"},
        {{"--seconds=-0.5"}, "--seconds: '-0.5' is negative"},
        {{"--seconds", "1e7"}, "--seconds: '1e7' is more than 1000000 seconds"},
        {{"--seed", "4294967296"}, "--seed: '4294967296' is out of range (0 to 4294967295)"},
        {{"--seed", "99999999999999999999999"}, "is out of range"},
        {{"--seed", "-1"}, "--seed: '-1' is out of range"},
        {{"--seed", "1.5"}, "--seed: '1.5' is not a whole number"},
        {{"--seed", "0x10"}, "--seed: '0x10' is not a whole number"},
        {{"--seed", "+3"}, "--seed: '+3' is not a whole number"},
        {{"--seed", "seven"}, "--seed: 'seven' is not a whole number"},
        {{"--set", "girl"}, "--set: 'girl' is not KEY=VALUE"},
        {{"--set", "=1"}, "--set: '=1' has an empty key"},
        {{"--set="}, "--set: empty KEY=VALUE"},
        {{"--set", bigSet.c_str()},
         "--set: the value of 'big' is 1048577 bytes, more than the 1048576"},
        {{"--start", "Main Menu"}, "--start: 'Main Menu' is not a scene name"},
        {{"--start", "../x"}, "--start: '../x' is not a scene name"},
        {{"--start=Caf\xc3\xa9"}, "is not a scene name"},
        // Tokens are echoed escaped and shortened.
        {{"--seed", "12x\xff\x1b[2J"}, "--seed: '12x\\xFF\\x1B[2J' is not a whole number"},
        {{"--seed", "1234567890123456789012345678901234567890x"},
         "--seed: '1234567890123456789012345678901234567890…' is not a whole number"},
        {{"--\xff"}, "unknown option '--\\xFF'"},
        // The first problem is reported, even after good options.
        {{"--headless", "--seed", "2", "--seconds", "x"}, "--seconds: 'x' is not a number"},
    };
    for (const Case& c : cases) {
        auto parsed = parse(c.args);
        std::string joined;
        for (const char* a : c.args) joined += std::string(a) + " ";
        // Fatal, because std::get below would throw if the line had been accepted. It ends the
        // whole test, so later cases are not tried.
        ASSERT_TRUE(std::holds_alternative<ParseError>(parsed)) << joined;
        const std::string& message = std::get<ParseError>(parsed).message;
        EXPECT_NE(message.find(c.fragment), std::string::npos)
            << joined << "\n  got:      " << message << "\n  expected: " << c.fragment;
    }
}

TEST(OptionsParse, UnknownOptionIsNamedOnceWithoutAPointerToHelp) {
    // The runner adds the one pointer to --help below every command-line error.
    auto parsed = parse({"--bogus=1"});
    ASSERT_TRUE(std::holds_alternative<ParseError>(parsed));
    // Compares the whole message, since a fragment search would still pass if the name were
    // repeated or a hint followed it.
    EXPECT_EQ(std::get<ParseError>(parsed).message, "unknown option '--bogus'");
}

TEST(OptionsUsage, ListsEveryOptionTheParserTakes) {
    const std::string usage = engine::usageText("minimart");
    // Each name includes its placeholder, so changing FILE or DIR in the usage text fails here
    // too.
    const char* names[] = {"--headless",
                           "--script FILE",
                           "--trace FILE",
                           "--seconds S",
                           "--data-dir DIR",
                           "--assets DIR",
                           "--promo-server URL",
                           "--seed N",
                           "--shots DIR",
                           "--start SCENE",
                           "--set KEY=VALUE",
                           "--java-classpath PATH",
                           "--verbose",
                           "--version",
                           "--help",
                           "-h"};
    for (const char* name : names) {
        EXPECT_NE(usage.find(name), std::string::npos) << name << "\n" << usage;
    }
    // And the other way round: every option the text names is one the parser knows.
    for (std::size_t pos = usage.find("  --"); pos != std::string::npos;
         pos = usage.find("  --", pos + 1)) {
        // The match starts at the two spaces, so pos + 2 is the first dash. For "  --seed N" the
        // name ends at the next space, giving "--seed".
        std::size_t end = usage.find_first_of(" \n", pos + 2);
        std::string option = usage.substr(pos + 2, end - pos - 2);
        auto parsed = parse({option.c_str(), "1"});
        if (auto* err = std::get_if<ParseError>(&parsed)) {
            // The extra "1" serves as a value for options that need one. It may still cause
            // another error, as "1" is not KEY=VALUE for --set, so only "unknown option" counts as
            // a failure.
            EXPECT_EQ(err->message.find("unknown option"), std::string::npos) << err->message;
        }
    }
    EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
