#include "engine/platform/files.h"
#include "engine/system/engine.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(MINIMART_TEST_DATA) + "/files/";

// A private Files with root tests/data/files/root, so the shared instance is left alone.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { files.setResourceRoot(kData + "root"); }

    std::string read(const std::string& name) { return files.readText(name).value_or("<none>"); }

    engine::Files files;
};

TEST_F(FilesTest, LooksUpRootFirstThenSearchPathsInOrder) {
    files.addSearchPath("res");             // relative to the root
    files.addSearchPath(kData + "extra/");  // absolute
    // name -> the file that must win
    const std::pair<const char*, const char*> cases[] = {
        {"hello.txt", "hello from root\n"},   // only under the root
        {"both.txt", "root"},                 // root and res: the root wins
        {"only_res.txt", "only in res"},      // bare name found in a search path
        {"order.txt", "res"},                 // res and extra: the first search path wins
        {"sub/page.txt", "root sub"},         // folder part under the root
        {"sub/deep.txt", "extra sub"},        // folder part under a search path
        {"res/only_res.txt", "only in res"},  // a name may spell out the search path itself
    };
    for (const auto& [name, text] : cases) EXPECT_EQ(read(name), text) << name;
    EXPECT_EQ(files.fullPath("order.txt"), kData + "root/res/order.txt");
    EXPECT_EQ(files.fullPath("sub/deep.txt"), kData + "extra/sub/deep.txt");
}

TEST_F(FilesTest, MissingNamesAndFoldersAreNotFound) {
    files.addSearchPath("res");
    for (const char* name : {"", "nope.txt", "sub", "res", "sub/nope.txt", "/no/such/file"}) {
        EXPECT_EQ(files.fullPath(name), "") << name;
        EXPECT_FALSE(files.exists(name)) << name;
        EXPECT_FALSE(files.readText(name).has_value()) << name;
        EXPECT_FALSE(files.readBytes(name).has_value()) << name;
    }
}

TEST(FilesStaysInside, OnlyRelativeNamesThatNeverClimbOutOfTheirFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"home.png", true},
        {"misc/home.png", true},
        {"./misc//home.png", true},
        {"a/../b.png", true},       // climbs back into the folder only
        {"a/b/../../c.png", true},  // down two, up two
        {"", false},
        {"/etc/passwd", false},
        {"../home.png", false},
        {"../../etc/passwd", false},
        {"a/../../etc/passwd", false},  // below the start at the end
        {"a/./../..", false},
        {"..", false},
    };
    for (const auto& [name, inside] : cases) {
        EXPECT_EQ(engine::Files::staysInside(name), inside) << name;
    }
}

TEST_F(FilesTest, AbsoluteNameIsReturnedAsIs) {
    const std::string abs = kData + "extra/order.txt";
    EXPECT_EQ(files.fullPath(abs), abs);
    EXPECT_EQ(read(abs), "extra");
}

TEST_F(FilesTest, SearchPathsKeepOrderSkipRepeatsAndFollowTheRoot) {
    files.addSearchPath("res");
    files.addSearchPath("/abs/dir/");
    files.addSearchPath("res/");  // the same folder again
    EXPECT_EQ(files.searchPaths(), (std::vector<std::string>{"res/", "/abs/dir/"}));

    // Relative search paths are resolved at lookup time, against the root of that moment.
    files.setResourceRoot(kData);
    EXPECT_EQ(files.fullPath("only_res.txt"), "");
    files.addSearchPath("root/res");
    EXPECT_EQ(read("only_res.txt"), "only in res");

    files.clearSearchPaths();
    EXPECT_TRUE(files.searchPaths().empty());
    EXPECT_EQ(files.fullPath("only_res.txt"), "");
    EXPECT_EQ(read("root/hello.txt"), "hello from root\n");  // the root stays
}

TEST_F(FilesTest, EmptyRootMeansTheCurrentFolderNotTheFileSystemRoot) {
    files.setResourceRoot("");
    EXPECT_EQ(files.resourceRoot(), "");
    // "etc/passwd" would be found under "/" if "" were turned into "/".
    const fs::path old = fs::current_path();
    fs::current_path(kData + "root");
    EXPECT_EQ(files.fullPath("hello.txt"), "hello.txt");
    EXPECT_EQ(files.fullPath("etc/passwd"), "");
    fs::current_path(old);
}

TEST_F(FilesTest, SeesFilesWrittenAfterAFailedLookup) {
    const fs::path dir = fs::temp_directory_path() / ("files_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    files.setResourceRoot(dir.string());
    EXPECT_FALSE(files.exists("late.txt"));
    std::ofstream(dir / "late.txt") << "arrived";
    EXPECT_EQ(read("late.txt"), "arrived");
    std::ofstream(dir / "late.txt") << "changed";
    EXPECT_EQ(read("late.txt"), "changed");
    fs::remove_all(dir);
}

// Folders where a lookup missed have their listings kept; what the game writes, downloads or
// removes while it runs is still seen at the next lookup, as the manual promises.
TEST_F(FilesTest, KeptListingsStillSeeFilesThatComeAndGo) {
    const fs::path dir = fs::temp_directory_path() / ("files_kept_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "res");
    files.setResourceRoot(dir.string());
    files.setWritableDir((dir / "data").string());
    files.addSearchPath((dir / "data/live").string());  // inside the writable folder
    files.addSearchPath("res");
    const auto put = [&](const fs::path& p, const char* text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    };
    // Each step changes the tree, then the name must be found where it is now (or nowhere).
    const std::pair<std::function<void()>, const char*> steps[] = {
        {[] {}, ""},
        {[&] { put(dir / "res/a.txt", "res"); }, "res"},          // added after a miss everywhere
        {[&] { put(dir / "data/live/a.txt", "live"); }, "live"},  // written: ahead of res at once
        {[&] { fs::remove(dir / "data/live/a.txt"); }, "res"},
        {[&] { fs::rename(dir / "res/a.txt", dir / "res/b.txt"); }, ""},  // removed: not returned
        {[&] { fs::create_directory(dir / "a.txt"); }, ""},               // a folder of that name
        {[&] { fs::remove(dir / "a.txt"); }, ""},
        {[&] { fs::create_symlink(dir / "res/b.txt", dir / "a.txt"); }, "res"},  // a link to a file
        {[&] { fs::remove(dir / "a.txt"); }, ""},
        {[&] { put(dir / "a.txt", "root"); }, "root"},  // added to the root, listed by now
    };
    for (const auto& [change, text] : steps) {
        change();
        SCOPED_TRACE(text);
        EXPECT_EQ(files.readText("a.txt").value_or(""), text);
        EXPECT_EQ(files.exists("a.txt"), *text != '\0');
    }
    // A folder that is not there yet, under the root and under a search path.
    EXPECT_FALSE(files.exists("sub/deep/c.txt"));
    put(dir / "res/sub/deep/c.txt", "deep");
    EXPECT_EQ(read("sub/deep/c.txt"), "deep");
    fs::remove_all(dir / "res/sub");
    EXPECT_FALSE(files.exists("sub/deep/c.txt"));
    fs::remove_all(dir);
}

TEST_F(FilesTest, ReadBytesKeepsBinaryContent) {
    auto bytes = files.readBytes(kData + "sounds/chime.MP3");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), fs::file_size(kData + "sounds/chime.MP3"));
    // An MPEG audio frame starts with eleven set bits.
    ASSERT_GE(bytes->size(), 2u);
    EXPECT_EQ((*bytes)[0], 0xFF);
    EXPECT_EQ((*bytes)[1] & 0xE0, 0xE0);
}

TEST(FilesWritableDir, IsCreatedAndEndsWithSlash) {
    const fs::path base = fs::temp_directory_path() / ("files_wd_" + std::to_string(getpid()));
    engine::Files files;
    files.setWritableDir((base / "a/b").string());
    EXPECT_EQ(files.writableDir(), (base / "a/b/").string());
    EXPECT_TRUE(fs::is_directory(base / "a/b"));
    files.setWritableDir((base / "c/").string());
    EXPECT_EQ(files.writableDir(), (base / "c/").string());
    EXPECT_TRUE(fs::is_directory(base / "c"));
    fs::remove_all(base);
}

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        const char* v = std::getenv(name);
        had_ = v != nullptr;
        if (had_) value_ = v;
    }
    ~EnvGuard() { had_ ? setenv(name_, value_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    bool had_ = false;
    std::string value_;
};

TEST(FilesWritableDir, DefaultFollowsXdgDataHomeThenHome) {
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    setenv("HOME", "/h", 1);
    setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(engine::Files::defaultWritableDir("minimart"), "/x/data/minimart/");
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    EXPECT_EQ(engine::Files::defaultWritableDir("minimart"), "/h/.local/share/minimart/");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(engine::Files::defaultWritableDir("minimart"), "/h/.local/share/minimart/");
}

TEST(FilesWritableDir, UncreatableDirLogsOneLineNamingIt) {
    engine::setLogQuiet(true);
    engine::trace().openMemory();
    engine::Files files;
    files.setWritableDir("/proc/minimart_cannot_exist");
    auto logs = engine::trace().events("log");
    engine::trace().close();
    engine::setLogQuiet(false);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0]["msg"].get<std::string>().find("/proc/minimart_cannot_exist"),
              std::string::npos);
    EXPECT_EQ(files.writableDir(), "/proc/minimart_cannot_exist/");
}

// Sets or clears environment variables for one test and puts them back afterwards.
class DefaultDataDir : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) setEnv(name, value);
    }
    static void setEnv(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DefaultDataDir, XdgDataHomeFirstThenHome) {
    setEnv("HOME", "/home/kid");
    setEnv("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(engine::Files::defaultWritableDir("minimart"), "/xdg/data/minimart/");

    setEnv("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(engine::Files::defaultWritableDir("minimart"), "/home/kid/.local/share/minimart/");

    // Empty or relative XDG_DATA_HOME is invalid by the XDG rules and ignored.
    setEnv("XDG_DATA_HOME", "");
    EXPECT_EQ(engine::Files::defaultWritableDir("minimart"), "/home/kid/.local/share/minimart/");
    setEnv("XDG_DATA_HOME", "rel/data");
    EXPECT_EQ(engine::Files::defaultWritableDir("minimart"), "/home/kid/.local/share/minimart/");
}

TEST_F(DefaultDataDir, WithoutHomeStillGivesAFolder) {
    setEnv("XDG_DATA_HOME", std::nullopt);
    setEnv("HOME", std::nullopt);
    std::string dir = engine::Files::defaultWritableDir("minimart");
    EXPECT_FALSE(dir.empty());
    EXPECT_NE(dir.find("minimart"), std::string::npos) << dir;
}

}  // namespace
