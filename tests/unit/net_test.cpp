/*
 * Runs the HTTP client and the downloader against a small server owned by the fixture and checks
 * answers, limits, order of delivery and the files left on disk. Most tests send through `get` or
 * `fetch`, which wait until the answer has been handed over and return it; the others send
 * directly and drive or settle the engine themselves. Results are compared with the trace records
 * and with the contents of a folder made for each test. The limits and folder are settings of the
 * engine, so they must be applied again after it is restarted.
 */
#include "engine/net/downloader.h"
#include "engine/net/http_client.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/scheduler.h"
#include "engine/platform/files.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_http.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string, just like an empty file, so this cannot
// tell the two apart.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before the caller goes on.
    std::ofstream(p, std::ios::binary) << bytes;
}

// Files in `dir` whose name ends in ".part": what a download left behind.
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> out;
    // Looks at the folder itself and not below it. The folder must exist, or the iterator throws.
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().string().ends_with(".part")) out.push_back(e.path().filename().string());
    }
    return out;
}

// The routes every test here can reach; limits small enough to reach quickly.
constexpr std::size_t kCap = 4096;

void routes(httplib::Server& s) {
    s.Get("/ok", [](const auto&, auto& res) { res.set_content("hello", "text/plain"); });
    s.Get("/empty", [](const auto&, auto& res) { res.set_content("", "text/plain"); });
    s.Get("/missing", [](const auto&, auto& res) {
        res.status = 404;
        // The error carries a body so that the tests can show it is not passed on with a failed
        // answer.
        res.set_content("not here", "text/plain");
    });
    s.Get("/redirect", [](const auto&, auto& res) { res.set_redirect("/ok"); });
    // Redirects to itself, so only the client's own limit on redirects ends it.
    s.Get("/loop", [](const auto&, auto& res) { res.set_redirect("/loop"); });
    s.Get("/ftp", [](const auto&, auto& res) { res.set_redirect("ftp://127.0.0.1/ok"); });
    s.Get("/file", [](const auto&, auto& res) { res.set_redirect("file:///etc/passwd"); });
    // Over the cap with its length announced, and without one (chunked).
    s.Get("/big", [](const auto&, auto& res) {
        // 4097 bytes, one more than the cap; together with "/exact" at 4096 this pins down the
        // boundary.
        res.set_content(std::string(kCap + 1, 'x'), "application/octet-stream");
    });
    s.Get("/big-chunked", [](const auto&, auto& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [](std::size_t offset, httplib::DataSink& sink) {
                                             // `offset` is the number of bytes sent so far. Read
                                             // to the end, the body would be 17 chunks, 17000
                                             // bytes, since 16000 is not yet above 16384. The cap
                                             // of 4096 is already passed in the fifth chunk, and
                                             // no length warns the client beforehand.
                                             if (offset > 4 * kCap) {
                                                 sink.done();
                                                 return true;
                                             }
                                             const std::string chunk(1000, 'y');
                                             return sink.write(chunk.data(), chunk.size());
                                         });
    });
    s.Get("/exact", [](const auto&, auto& res) {
        res.set_content(std::string(kCap, 'z'), "application/octet-stream");
    });
    s.Get("/slow", [](const auto&, auto& res) {
        // Long enough for requests sent later to be answered first, and far below the total time
        // limit of 3 seconds.
        std::this_thread::sleep_for(300ms);
        res.set_content("slow", "text/plain");
    });
    // Sends a little, then trickles for up to 5 s: a download that is still running.
    testsupport::addTrickle(s, "/trickle", "application/octet-stream");
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        // The process id keeps test programs running side by side apart, and the serial number
        // does the same for tests within one process. Clearing the folder first covers an id that
        // has been used before.
        dir_ = fs::temp_directory_path() /
               ("minimart_net_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        configure();
    }
    void TearDown() override {
        // The engine ends before the folder is deleted, so that no download is still writing into
        // it. The error code keeps a failed deletion from throwing out of the teardown.
        testsupport::endEngine();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Kept apart from `SetUp` because the shutdown test needs the same settings again on the
    // restarted engine.
    void configure() {
        engine::setLogQuiet(true);
        engine::files().setWritableDir(dir_.string());
        engine::trace().openMemory();
        engine::http().setLimits({.connectTimeout = 2, .totalTimeout = 3, .maxBytes = kCap});
        engine::downloader().setLimits({.connectTimeout = 2, .totalTimeout = 3, .maxBytes = kCap});
    }
    // Sends a GET and waits for its answer.
    engine::HttpResponse get(const std::string& url) {
        // The callback writes into this local by reference, so the answer has to arrive before the
        // function returns; settling the network sees to that.
        engine::HttpResponse got;
        engine::http().send(
            {.url = url, .tag = "t", .done = [&](engine::HttpClient&, const auto& r) { got = r; }});
        EXPECT_TRUE(testsupport::settleNet());
        return got;
    }
    engine::DownloadResult fetch(const std::string& url, const std::string& path) {
        engine::DownloadResult got;
        engine::downloader().download(
            {.url = url, .path = path, .id = "x", .done = [&](const auto& r) { got = r; }});
        // An EXPECT and not an ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(testsupport::settleNet());
        return got;
    }

    fs::path dir_;
    // As a member the server is up before `SetUp` and goes down after `TearDown`, so it is still
    // there while the engine shuts down.
    testsupport::LocalHttp server_{routes};
};

TEST_F(NetTest, HttpAnswersAndFailures) {
    ASSERT_TRUE(server_.ok());
    struct Case {
        std::string url;
        bool ok;
        long status;
        std::string body;
    };
    // A failure keeps the last status received: 302 when a redirect is not followed, 200 when the
    // body grows too large, 0 when no request could be made. The body is empty in each failed
    // case, even where the server sent one.
    const Case cases[] = {
        {server_.url("/ok"), true, 200, "hello"},
        {server_.url("/empty"), true, 200, ""},
        {server_.url("/missing"), false, 404, ""},
        {server_.url("/redirect"), true, 200, "hello"},  // followed
        {server_.url("/loop"), false, 302, ""},          // gives up after the limit
        {server_.url("/ftp"), false, 302, ""},           // not to another scheme
        {server_.url("/file"), false, 302, ""},
        {server_.url("/big"), false, 200, ""},                       // over the cap, announced
        {server_.url("/big-chunked"), false, 200, ""},               // over the cap, no length
        {server_.url("/exact"), true, 200, std::string(kCap, 'z')},  // at the cap
        {"", false, 0, ""},
        {"ftp://127.0.0.1/ok", false, 0, ""},
        {"file:///etc/passwd", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto r = get(c.url);
        // The answer carries the address that was asked for, also after a redirect, so a caller
        // can match it to its request.
        EXPECT_EQ(r.url, c.url);
        EXPECT_EQ(r.tag, "t");
        EXPECT_EQ(r.ok, c.ok) << r.error;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        // The error text is filled in exactly when the request failed.
        EXPECT_EQ(r.ok, r.error.empty());
    }
    const auto sent = engine::trace().events("http");
    const auto done = engine::trace().events("http_done");
    // Refused addresses are recorded too, both as sent and as done, so the counts match the table.
    // Each request finishes before the next is sent, so index 2 is the third row, "/missing".
    ASSERT_EQ(sent.size(), std::size(cases));
    ASSERT_EQ(done.size(), std::size(cases));
    EXPECT_EQ(sent[2]["url"], server_.url("/missing"));
    EXPECT_EQ(sent[2]["tag"], "t");
    EXPECT_EQ(done[2]["ok"], false);
    EXPECT_EQ(done[2]["status"], 404);
}

// The answers reach the game on the main thread, in the order the requests were sent, even when
// a later one arrives first.
TEST_F(NetTest, AnswersAreHandedOverInIssueOrder) {
    std::vector<std::string> order;
    const auto mainThread = std::this_thread::get_id();
    // "/slow" goes first and is held back by 300 ms, so the other two answers have to wait for it
    // although they arrive earlier.
    for (const char* path : {"/slow", "/ok", "/missing"}) {
        engine::http().send({.url = server_.url(path),
                             .tag = path,
                             .done = [&](engine::HttpClient&, const engine::HttpResponse& r) {
                                 EXPECT_EQ(std::this_thread::get_id(), mainThread);
                                 order.push_back(r.tag);
                             }});
    }
    ASSERT_TRUE(testsupport::settleNet());
    EXPECT_EQ(order, (std::vector<std::string>{"/slow", "/ok", "/missing"}));
}

// A server that takes the connection and never answers: the game's frames go on, and the request
// gives up within its time limit.
TEST_F(NetTest, ASilentServerIsGivenUpWithinTheTimeLimit) {
    testsupport::SilentServer silent;
    ASSERT_TRUE(silent.ok());
    // Tightened to one second, so the give-up comes well before the 5 seconds after which the loop
    // below stops by itself.
    engine::http().setLimits({.connectTimeout = 1, .totalTimeout = 1, .maxBytes = kCap});
    bool answered = false;
    engine::HttpResponse got;
    engine::http().send({.url = silent.url("/feed"),
                         .tag = "t",
                         .done = [&](engine::HttpClient&, const engine::HttpResponse& r) {
                             answered = true;
                             got = r;
                         }});
    const auto start = Clock::now();
    const auto before = engine::director().frameCount();
    while (!answered && Clock::now() - start < 5s) {
        // Frames are run by hand here because the answer is delivered during a frame, and because
        // the test has to see that frames keep going while the request waits.
        engine::director().frame(1.0 / 30);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(answered);
    EXPECT_FALSE(got.ok);
    // Three seconds leaves slack above the limit of one on a busy machine.
    EXPECT_LT(Clock::now() - start, 3s);
    // With pauses of 5 ms there is room for far more than ten frames in a second; a frame that
    // blocked on the network would keep the count near one.
    EXPECT_GT(engine::director().frameCount() - before, 10u);
}

// The target is the old file or the complete new one; a failure leaves no partial file.
TEST_F(NetTest, DownloadsReplaceTheTargetWholeOrNotAtAll) {
    const fs::path target = dir_ / "pic.jpg";
    writeFile(target, "old");
    struct Case {
        const char* what;
        std::string url;
        bool ok;
        std::string after;
    };
    // The failing rows come first, while the target still holds "old". The last two show a
    // replacement each: "hello" over "old", then 4096 bytes over "hello".
    const Case cases[] = {
        {"404", server_.url("/missing"), false, "old"},
        {"over the cap", server_.url("/big"), false, "old"},
        {"over the cap, no length", server_.url("/big-chunked"), false, "old"},
        {"redirect loop", server_.url("/loop"), false, "old"},
        {"redirect to ftp", server_.url("/ftp"), false, "old"},
        {"not http", "file:///etc/passwd", false, "old"},
        {"success", server_.url("/ok"), true, "hello"},
        {"at the cap", server_.url("/exact"), true, std::string(kCap, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = fetch(c.url, target.string());
        EXPECT_EQ(r.ok, c.ok) << r.error;
        EXPECT_EQ(r.path, target.string());
        EXPECT_EQ(r.id, "x");
        EXPECT_EQ(readFile(target), c.after);
        // Checked after successes as well: a finished download must not leave its temporary file
        // beside the target.
        EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
    }
    const auto queued = engine::trace().events("download");
    const auto done = engine::trace().events("download_done");
    ASSERT_EQ(done.size(), std::size(cases));
    EXPECT_EQ(queued[0]["file"], target.string());
    EXPECT_EQ(done[0]["ok"], false);
    // Index 6 is the "success" row, the first one after six failures.
    EXPECT_EQ(done[6]["ok"], true);
    EXPECT_EQ(done[6]["url"], server_.url("/ok"));
}

TEST_F(NetTest, ADownloadIntoAFolderThatCannotBeWrittenFailsWithALineNamingIt) {
    // The parent folder is never created, and the downloader is expected to fail and not to create
    // it.
    const std::string target = (dir_ / "no such folder" / "pic.jpg").string();
    const auto r = fetch(server_.url("/ok"), target);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(fs::exists(target));
    bool named = false;
    for (const auto& e : engine::trace().events("log")) {
        // Other log lines may be present; it is enough that one of them contains the full target
        // path.
        named = named || e["msg"].get<std::string>().find(target) != std::string::npos;
    }
    EXPECT_TRUE(named);
}

// Shutting down with a request and a download in flight neither hangs nor crashes, nothing is
// answered afterwards, and the download's temporary file goes.
TEST_F(NetTest, ShuttingDownWithWorkInFlight) {
    testsupport::SilentServer silent;
    int answers = 0;
    engine::http().send({.url = silent.url("/feed"),
                         .tag = "t",
                         .done = [&](engine::HttpClient&, const auto&) { ++answers; }});
    engine::downloader().download({.url = server_.url("/trickle"),
                                   .path = (dir_ / "pic.jpg").string(),
                                   .id = "",
                                   .done = [&](const auto&) { ++answers; }});
    // Wait until the download has started writing.
    const auto start = Clock::now();
    while (leftovers(dir_).empty() && Clock::now() - start < 3s) std::this_thread::sleep_for(5ms);
    // Proves that the download is really under way. Without this the test could pass with nothing
    // in flight at shutdown.
    ASSERT_EQ(leftovers(dir_).size(), 1u);
    const auto down = Clock::now();
    testsupport::restartEngine();
    // The silent server never answers and the trickle can run for up to 5 seconds, so finishing
    // within one second shows that the work is abandoned and not waited for.
    EXPECT_LT(Clock::now() - down, 1s);
    configure();
    // Answers are handed over during a frame, so one is run to give a stray answer from before the
    // restart the chance to show itself.
    engine::director().frame(1.0 / 30);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir_ / "pic.jpg"));
}

}  // namespace
