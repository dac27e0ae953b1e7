/*
 * Checks how engine::SharedLibrary reports success and failure, using the real zlib and names made
 * up for the test. Each case constructs a library, tries a bind, then inspects the pointer and the
 * lines from the inherited logs().
 */
#include "engine/platform/shared_library.h"

#include <zlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "tests/support/log_lines.h"

namespace {

class SharedLibraryTest : public LogLinesTest {};

TEST_F(SharedLibraryTest, BindsTheSymbolsOfALibraryThatLoads) {
    const engine::SharedLibrary lib("libz.so.1", "nothing is compressed");
    ASSERT_TRUE(lib.isOpen());
    // Taking the type from zlib's header gives the bound pointer the right signature for the call
    // below.
    decltype(&zlibVersion) version = nullptr;
    ASSERT_TRUE(lib.bind(version, "zlibVersion"));
    EXPECT_STREQ(version(), zlibVersion());
    EXPECT_TRUE(logs().empty());
}

// A missing library or symbol: one line that names it and what the game does without it, and
// nothing bound (the caller's feature is then without effect).
TEST_F(SharedLibraryTest, AMissingLibraryOrSymbolLogsOneLineNamingIt) {
    {
        const engine::SharedLibrary lib("libminimart-no-such.so.7", "the widget is without effect");
        EXPECT_FALSE(lib.isOpen());
        void (*fn)() = nullptr;
        // Binding on an unopened library must fail without a line of its own: the single line
        // expected below covers both constructor and bind.
        EXPECT_FALSE(lib.bind(fn, "anything"));
        EXPECT_EQ(fn, nullptr);
        const auto lines = logs();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("libminimart-no-such.so.7"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("the widget is without effect"), std::string::npos) << lines[0];
    }
    // Drops the first block's line, which would otherwise make the second count 2.
    engine::trace().clear();
    {
        const engine::SharedLibrary lib("libz.so.1", "nothing is compressed");
        void (*fn)() = nullptr;
        // The library itself opens here, so the one line must come from this failed bind.
        EXPECT_FALSE(lib.bind(fn, "minimart_no_such_symbol"));
        EXPECT_EQ(fn, nullptr);
        const auto lines = logs();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("minimart_no_such_symbol"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("libz.so.1"), std::string::npos) << lines[0];
    }
}

}  // namespace
