// The game tests' world: a fresh process as far as the engine can tell. The trace is kept in
// memory, the key-value store is a new SQLite file in a private folder that is also the resource
// root and the writable directory, the audio is headless and the engine is a fresh one
// (tests/support/fresh_engine.h). Frames run on the headless 1/30 s clock.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/node.h"
#include "engine/platform/files.h"
#include "engine/platform/kv_store.h"
#include "engine/render/texture.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "promotion/promotion.h"
#include "tests/support/fresh_engine.h"
#include "tests/unit/test_images.h"

namespace gamefix {

namespace fs = std::filesystem;

inline constexpr double kFrame = 1.0 / 30;

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dir_ = fs::temp_directory_path() /
               ("minimart_game_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        configureEngine();
    }

    void TearDown() override {
        // Scenes and their callbacks point into the test's fixture: the engine goes first.
        testsupport::endEngine();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // What every engine of the test gets: quiet log, the folder, the memory trace, the store,
    // headless audio, and promotion feeds that stay off the network.
    virtual void configureEngine() {
        engine::setLogQuiet(true);
        auto& files = engine::files();
        files.setResourceRoot(dir_.string());
        files.setWritableDir(dir_.string());
        engine::trace().openMemory();
        ASSERT_TRUE(engine::store().open((dir_ / "store.sqlite").string()));
        engine::audio().openHeadless();
        // The promotion feeds go nowhere unless a test starts a server of its own: addresses that
        // are not http(s) are answered at once, as failed, without touching the network.
        Promotion::setServerAddress("");
        Promotion::setMoreAppsAddress("");
    }

    // A fresh engine on the same folder and store file, as after the app was started again.
    void relaunch() {
        testsupport::restartEngine();
        configureEngine();
    }

    // A w x h opaque PNG at `name` under the resource root (folders made as needed).
    void writeImage(const std::string& name, int w, int h) {
        fs::create_directories((dir_ / name).parent_path());
        testimg::writePng(dir_ / name, w, h, [](int, int) { return testimg::kWhite; });
    }

    // Runs `count` frames of 1/30 s.
    void frames(int count) {
        for (int i = 0; i < count; ++i) engine::director().frame(kFrame);
    }
    // Runs frames until the clock has reached `t` seconds (within a hair of rounding).
    void runUntil(double t) {
        while (engine::director().time() < t - 1e-6) frames(1);
    }

    static std::vector<nlohmann::json> events(std::string_view ev) {
        return engine::trace().events(ev);
    }
    static const std::vector<nlohmann::json>& allEvents() { return engine::trace().events(); }
    // Index in the whole trace of the first event matching `pred`, or -1.
    static long indexOf(const std::function<bool(const nlohmann::json&)>& pred) {
        const auto& all = allEvents();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (pred(all[i])) return static_cast<long>(i);
        }
        return -1;
    }
    static long indexOf(std::string_view ev) {
        return indexOf([ev](const nlohmann::json& e) { return e["ev"] == ev; });
    }
    // The "store" events of `key`, in order.
    static std::vector<nlohmann::json> stores(const std::string& key) {
        std::vector<nlohmann::json> out;
        for (const auto& e : events("store")) {
            if (e["key"] == key) out.push_back(e);
        }
        return out;
    }
    // Trace time stamps are rounded to milliseconds.
    static bool at(const nlohmann::json& e, double t) {
        return std::abs(e["t"].get<double>() - t) < 0.0015;
    }

    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

}  // namespace gamefix
