#include "engine/platform/url_opener.h"
#include "engine/system/engine.h"

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "tests/support/log_lines.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(UrlOpenerScheme, OnlyHttpAndHttpsWithAHost) {
    const std::pair<const char*, bool> cases[] = {
        {"http://example.org", true},
        {"https://example.org/app?id=1&x=2#top", true},
        {"HTTPS://Example.ORG/", true},  // schemes are case-insensitive
        {"http://127.0.0.1:8080/promo", true},
        {"", false},
        {"example.org", false},
        {"http:/example.org", false},
        {"http://", false},
        {"https:///path", false},
        {"ftp://example.org", false},
        {"file:///etc/passwd", false},
        {"market://details?id=org.example", false},
        {"javascript:alert(1)", false},
        {"-http://example.org", false},  // would read as an option of xdg-open
        {" http://example.org", false},
        {"http://example.org/a b", false},
        {"http://example.org/\nrm", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(engine::UrlOpener::isOpenable(url), ok) << url;
}

class UrlOpenerTest : public LogLinesTest {
protected:
    engine::UrlOpener opener;  // headless by default
};

TEST_F(UrlOpenerTest, HeadlessTracesEveryCallAndLogsRefusals) {
    ASSERT_TRUE(opener.headless());
    EXPECT_TRUE(opener.openUrl("https://example.org/a"));
    EXPECT_FALSE(opener.openUrl("market://details?id=x"));
    auto urls = engine::trace().events("url");
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0]["url"], "https://example.org/a");
    EXPECT_EQ(urls[1]["url"], "market://details?id=x");
    auto logs = engine::trace().events("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0]["msg"].get<std::string>().find("market://details?id=x"), std::string::npos);
}

// A temporary folder holding a fake xdg-open that writes each argument on its own line, and PATH
// pointed at it for the test.
class UrlOpenerDesktopTest : public UrlOpenerTest {
protected:
    void SetUp() override {
        UrlOpenerTest::SetUp();
        dir = fs::temp_directory_path() / ("url_opener_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        const fs::path script = dir / "bin/xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\n' \"$#\" \"$@\" > \""
                              << (dir / "args.tmp").string() << "\"\n"
                              << "mv \"" << (dir / "args.tmp").string() << "\" \""
                              << (dir / "args").string() << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
        opener.setHeadless(false);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
        UrlOpenerTest::TearDown();
    }

    // The fake opener's argument lines (argc first), once it has run; empty after a timeout.
    std::vector<std::string> waitForArgs() {
        for (auto end = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(10ms)) {
            if (!fs::exists(dir / "args")) continue;
            std::ifstream in(dir / "args");
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            return lines;
        }
        return {};
    }

    // Child processes of this one, running or exited but not yet waited for (zombies).
    static int childProcesses() {
        int count = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;  // not a pid
            std::ifstream stat(entry.path() / "stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            size_t close = text.rfind(')');  // the command name may hold spaces
            if (close == std::string::npos) continue;
            std::istringstream rest(text.substr(close + 2));
            char state = 0;
            long ppid = 0;
            rest >> state >> ppid;
            if (ppid == getpid() && state != 0) ++count;
        }
        return count;
    }

    fs::path dir;
    std::string oldPath;
};

TEST_F(UrlOpenerDesktopTest, PassesTheAddressAsOneArgumentWithoutAShell) {
    // Shell syntax that would create the marker files if a shell saw the address (spaces are
    // refused by the scheme check, so ${IFS} stands in for them).
    const std::string marker = (dir / "pwned").string();
    const std::string url = "https://example.org/x;touch${IFS}" + marker + ";$(touch${IFS}" +
                            marker + "2)`touch${IFS}" + marker + "3`&a='1'|\"2\">" + marker + "4";
    ASSERT_TRUE(opener.openUrl(url));
    const auto args = waitForArgs();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "1");  // argc
    EXPECT_EQ(args[1], url);
    for (const char* suffix : {"", "2", "3", "4"}) EXPECT_FALSE(fs::exists(marker + suffix));

    // The child is reaped in the background: once it has ended no zombie is left, so the count of
    // children drops to zero (an unreaped child would stay listed in state Z).
    int children = -1;
    for (int i = 0; i < 300 && children != 0; ++i) {
        children = childProcesses();
        if (children != 0) std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(children, 0);
    EXPECT_EQ(engine::trace().events("url").size(), 1u);
}

TEST_F(UrlOpenerDesktopTest, RefusedAddressStartsNothing) {
    EXPECT_FALSE(opener.openUrl("file:///etc/passwd"));
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(dir / "args"));
    EXPECT_EQ(engine::trace().events("url").size(), 1u);
    EXPECT_EQ(engine::trace().events("log").size(), 1u);
}

TEST_F(UrlOpenerDesktopTest, MissingOpenerReturnsFalseAndLogs) {
    setenv("PATH", (dir / "empty").string().c_str(), 1);
    EXPECT_FALSE(opener.openUrl("https://example.org/"));
    auto logs = engine::trace().events("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0]["msg"].get<std::string>().find("xdg-open"), std::string::npos);
}

}  // namespace
