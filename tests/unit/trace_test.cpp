// The trace file: every line is valid JSON whatever bytes the game hands it, and a trace that
// cannot be written says so instead of ending like a good one.
#include "engine/core/trace.h"
#include "engine/system/engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/graph/node.h"
#include "engine/platform/kv_store.h"
#include "engine/platform/url_opener.h"
#include "engine/render/texture.h"

namespace {

namespace fs = std::filesystem;
using engine::Trace;
using nlohmann::json;

// Runs the process-wide trace against real files: one test pushes bytes that are not UTF-8 through
// several engine calls and reads the escaped text back, the other writes to a device that is
// always full and then reopens on an ordinary file. Both tests share the one object behind
// engine::trace(), so the fixture closes it after each of them. Lines are read back once close()
// has run, and failed() is asked both before and after it.
class TraceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // An ASSERT that fails returns from the test early and can leave the trace open, so it is
        // closed here, before its folder goes.
        engine::trace().close();
        engine::setLogQuiet(false);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The trace file's lines, each parsed strictly (a line that is not JSON fails the test).
    std::vector<json> readBack() const {
        std::vector<json> out;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) {
            // With exceptions turned off, a bad line comes back as a discarded value, so the loop
            // goes on and reports every bad line.
            json j = json::parse(line, nullptr, false);
            EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
            out.push_back(j);
        }
        return out;
    }

    // The process id keeps test runs going on at the same time apart. dir_ must stay declared
    // before path_, whose initializer reads it.
    fs::path dir_ = fs::temp_directory_path() / ("trace_test_" + std::to_string(getpid()));
    std::string path_ = (dir_ / "trace.jsonl").string();
};

TEST_F(TraceFileTest, BytesThatAreNotUtf8AreEscapedInEveryTracedField) {
    struct Case {
        const char* ev;
        const char* field;
        std::function<void()> cause;
        std::string expected;  // the field's text as read back
    };
    auto parent = std::make_unique<engine::Node>();
    engine::Node* node = parent->addChild(std::make_unique<engine::Node>());
    node->setName("girl\xff");
    engine::audio().openHeadless();
    // The expected text holds a real backslash: byte FE after "k" reads back as the five
    // characters k, \, x, F, E.
    const Case cases[] = {
        {"set", "key", [] { engine::store().setFromText("k\xfe", "1"); }, "k\\xFE"},
        {"set", "value", [] { engine::store().setFromText("k", "v\xff"); }, "v\\xFF"},
        {"log", "msg", [] { engine::textures().get("caf\xe9.png"); },
         "texture: image not found: caf\\xE9.png"},
        {"visible", "node", [&] { node->setVisible(false); }, "girl\\xFF"},
        {"move", "node",
         [&] {
             node->setPosition({1, 2});
         },
         "girl\\xFF"},
        {"music", "path", [] { engine::audio().playBackgroundMusic("m\xc0.mp3", false); },
         "m\\xC0.mp3"},
        {"url", "url", [] { engine::urlOpener().openUrl("http://h/\xed\xa0\x80"); },
         "http://h/\\xED\\xA0\\x80"},
        // Field names and strings inside arrays too (the Java bridge traces its arguments so).
        {"java", "args",
         [] {
             // An array is compared through dump(), which escapes the backslash once more, hence
             // the doubled one in the expected text.
             engine::trace().emit("java", {{"args", {"a\xff", 1}}});
         },
         "[\"a\\\\xFF\",1]"},
        {"odd", "k\\x80",
         [] {
             engine::trace().emit("odd", {{"k\x80", "v"}});
         },
         "v"},
    };
    ASSERT_TRUE(engine::trace().open(path_));
    for (const Case& c : cases) c.cause();
    engine::trace().close();
    ASSERT_FALSE(engine::trace().failed()) << engine::trace().failure();

    const std::vector<json> lines = readBack();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ev) + "." + c.field);
        bool found = false;
        for (const json& line : lines) {
            // contains() has to come before line[c.field], because operator[] on a const json
            // requires the key to exist.
            if (line["ev"] != c.ev || !line.contains(c.field)) continue;
            const json& v = line[c.field];
            // One match is enough: both "set" calls may yield lines with a key, and only one holds
            // k\xFE.
            found = found || (v.is_string() ? v.get<std::string>() : v.dump()) == c.expected;
        }
        EXPECT_TRUE(found) << "no " << c.ev << " line with " << c.field << " = " << c.expected;
    }
    engine::audio().close();
}

TEST_F(TraceFileTest, AFullDiskMarksTheTraceFailedNamingTheFile) {
    ASSERT_TRUE(engine::trace().open("/dev/full"));  // opens fine; every write fails
    EXPECT_FALSE(engine::trace().failed());
    engine::trace().emit("music", {{"path", "bg.mp3"}, {"loop", true}});
    engine::trace().flush();  // the frame's lines written
    EXPECT_TRUE(engine::trace().failed());
    EXPECT_NE(engine::trace().failure().find("/dev/full"), std::string::npos)
        << engine::trace().failure();
    EXPECT_NE(engine::trace().failure().find("No space"), std::string::npos)
        << engine::trace().failure();
    engine::trace().emit("exit", {{"status", 0}});  // later lines are dropped, not half-written
    engine::trace().close();
    EXPECT_TRUE(engine::trace().failed());  // until the next open

    ASSERT_TRUE(engine::trace().open(path_));
    EXPECT_FALSE(engine::trace().failed());
    engine::trace().emit("quit");
    engine::trace().close();
    EXPECT_FALSE(engine::trace().failed());
    EXPECT_EQ(readBack().size(), 1u);
}

// Held lines reach the file only with the outermost release, in the order they were emitted,
// stamped with their own time, without those taken back; a line emitted with the trace not held
// cannot be taken back and is recorded at once.
TEST_F(TraceFileTest, HeldLinesAreWrittenInOrderByTheOutermostRelease) {
    Trace& trace = engine::trace();
    ASSERT_TRUE(trace.open(path_));
    EXPECT_EQ(trace.emitWithdrawable("alone", {}), 0u);
    trace.hold();
    trace.emit("a");
    const std::size_t b = trace.emitWithdrawable("b", {{"key", "k"}});
    trace.hold();
    trace.setTime(0.5);
    const std::size_t c = trace.emitWithdrawable("c", {});
    trace.release();
    trace.flush();  // as the frame's end does: held lines stay held through it
    EXPECT_EQ(readBack().size(), 1u) << "a held line was written before the outermost release";
    trace.withdraw(b);
    trace.emit("d");
    trace.release();
    trace.withdraw(c);  // too late: written already
    trace.emit("e");
    trace.flush();
    const std::vector<json> lines = readBack();
    std::vector<std::string> evs;
    for (const json& l : lines) evs.push_back(l["ev"]);
    EXPECT_EQ(evs, (std::vector<std::string>{"alone", "a", "c", "d", "e"}));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1]["t"], 0.0);
    EXPECT_EQ(lines[2]["t"], 0.5);
}

}  // namespace
