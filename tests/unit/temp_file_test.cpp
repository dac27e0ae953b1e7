#include "engine/platform/temp_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TempFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "temp_file_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A file `name` last written `age` seconds ago.
    void make(const std::string& name, long age) const {
        std::ofstream(dir_ / name) << "part";
        setAge(dir_ / name, age);
    }
    static void setAge(const fs::path& path, long age) {
        const timespec when[2] = {{std::time(nullptr) - age, 0}, {std::time(nullptr) - age, 0}};
        utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

TEST_F(TempFileTest, EachTemporaryFileIsNewAndBesideItsTarget) {
    std::string a, b;
    const int fa = engine::createTempBeside((dir_ / "pic.jpg").string(), &a);
    const int fb = engine::createTempBeside((dir_ / "pic.jpg").string(), &b);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).parent_path(), dir_);
    EXPECT_TRUE(a.starts_with((dir_ / "pic.jpg.").string())) << a;
    EXPECT_TRUE(a.ends_with(".part")) << a;
    close(fa);
    close(fb);
    std::string c;
    EXPECT_LT(engine::createTempBeside((dir_ / "missing" / "pic.jpg").string(), &c), 0);
}

// Only stale files of the temporary files' shape go: not a fresh one (a run still writing it),
// not other names, not a link of that shape nor what it points to, not a folder.
TEST_F(TempFileTest, TheSweepRemovesOnlyStaleTemporaryFiles) {
    const long stale = engine::kStaleTempSeconds + 60;
    make("moregameName3.jpg.Ab3dE9.part", stale);     // a killed download: goes
    make("GalleryImageName.png.zzzzzz.part", stale);  // a killed capture: goes
    make("gameName0.jpg.Fresh1.part", 5);             // still being written: stays
    make("notes.part", stale);                        // not our shape: stays
    make("a.jpg.short.part", stale);                  // five letters: stays
    make("a.jpg.Ab3dE9.partial", stale);              // stays
    make("gameName1.jpg", stale);                     // a picture: stays
    make("store.sqlite", stale);                      // stays
    fs::create_directory(dir_ / "x.Ab3dE9.part");     // a folder: stays
    const fs::path outside = dir_ / "x.Ab3dE9.part" / "kept";
    std::ofstream(outside) << "kept";
    fs::create_symlink(outside, dir_ / "link.Qw12Er.part");  // a link: stays, and its target
    setAge(dir_ / "link.Qw12Er.part", stale);

    EXPECT_EQ(engine::sweepStaleTemps(dir_.string()), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg.Ab3dE9.partial", "a.jpg.short.part",
                                                 "gameName0.jpg.Fresh1.part", "gameName1.jpg",
                                                 "link.Qw12Er.part", "notes.part", "store.sqlite",
                                                 "x.Ab3dE9.part"}));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(engine::sweepStaleTemps((dir_ / "missing").string()), 0);
}

}  // namespace
