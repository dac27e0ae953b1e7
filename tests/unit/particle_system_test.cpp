// ParticleSystem: documents (good, malformed, wrong fields), emission over simulated time, life,
// duration, stop and reset, the parent's space, determinism under the seed, and drawing, both as
// the quads handed to the renderer and as pixels of the off-screen SdlRenderer.
#include "engine//content/particle_system.h"
#include "engine/graph/draw_list.h"
#include "engine/system/engine.h"
#include "tests/support/draw_only_renderer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/particle_config.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/service.h"
#include "engine/core/trace.h"
#include "engine/graph/scheduler.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/texture.h"
#include "test_images.h"

namespace {

using namespace engine;

// One frame lasts 1/30 s, so 30 frames make a second, and at 10 particles a second one is born
// every third frame. The exact counts below rest on this.
constexpr double kFrame = 1.0 / 30;

// Records what a node asks to draw.
class RecordingRenderer : public testsupport::DrawOnlyRenderer {
public:
    // The span given to drawQuads only views the caller's storage, so each call copies its quads
    // and they can be checked after draw() returns.
    struct Call {
        std::vector<Quad> quads;
        Affine world;
        BlendMode blend;
    };
    // Image draws are dropped, so an empty `calls` tells only that no quads were drawn.
    void drawImage(const Texture&, const Rect&, const Rect&, const Affine&, float,
                   BlendMode) override {}
    void drawQuads(const Texture&, std::span<const Quad> quads, const Affine& world,
                   BlendMode blend) override {
        calls.push_back({{quads.begin(), quads.end()}, world, blend});
    }
    std::vector<Call> calls;
};

// A still particle that stays put for a long time: what most behaviour tests need.
ParticleConfig still(float rate = 10) {
    // With a life of 100 s nothing dies during these tests, so the particle count equals the
    // number of births. Fields not named here keep their ParticleConfig defaults.
    return {.texture = "dot.png", .emissionRate = rate, .life = 100, .speed = 0};
}

// Trace, scheduler, texture cache, search paths and random seed are shared by the whole process.
// SetUp and TearDown bring them to a known state so that one test can't disturb the next.
class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Log lines stay off the console but still reach the in-memory trace, where logs() reads
        // them.
        setLogQuiet(true);
        engine::trace().openMemory();
        engine::trace().clear();
        engine::scheduler().clear();
        // A fixed seed makes the variances draw the same values on each run.
        Random::seed(1);
        // A square picture and one twice as wide as high: the second shows whether quads keep the
        // picture's proportions.
        testimg::writePng(dir / "dot.png", 8, 8, [](int, int) { return testimg::kWhite; });
        testimg::writePng(dir / "bar.png", 20, 10, [](int, int) { return testimg::kWhite; });
        // The committed documents, such as particles/trail.plist, are found through this folder.
        // The pictures just written lie in the temporary one.
        engine::files().addSearchPath(MINIMART_TEST_DATA);
        root = std::make_unique<Node>();
        // Children added to an entered root are entered too, and only then does the scheduler
        // advance them.
        root->onEnter();
    }
    void TearDown() override {
        // Nodes go before the scheduler and the texture cache are emptied. collectRemoved() then
        // destroys those that left the tree during the test, such as a system that removed itself
        // when finished.
        root.reset();
        Node::collectRemoved();
        engine::scheduler().clear();
        engine::textures().removeAll();
        engine::files().clearSearchPaths();  // the image folder guard restores the old ones
        engine::trace().close();
        setLogQuiet(false);
    }

    // A system from a config, texture looked up by name as create() does.
    std::unique_ptr<ParticleSystem> make(const ParticleConfig& config) {
        // "test.plist" is only a label, no such file is read; the reset test finds it again in the
        // trace.
        return std::make_unique<ParticleSystem>("test.plist", config,
                                                engine::textures().get(config.texture), true);
    }
    // Advances the system directly, frame by frame.
    static void run(ParticleSystem& s, double seconds, double dt = kFrame) {
        // Adding up 1/30 thirty times need not give exactly 1. The small slack keeps a rounding
        // error from adding a 31st step, so 1 s is 30 calls and 0.5 s is 15. It calls advance()
        // itself, so the system needs neither a parent nor the scheduler.
        for (double t = 0; t < seconds - 1e-9; t += dt) s.advance(dt);
    }
    static std::vector<std::string> logs() {
        std::vector<std::string> out;
        // Gathers lines since the last clear(). Tests that loop over cases clear the trace first,
        // so a size of 1 means one line for that case alone.
        for (const auto& e : engine::trace().events("log")) out.push_back(e["msg"]);
        return out;
    }

    // Declared before `root`, so the folder is there before SetUp writes to it and outlives the
    // nodes.
    testimg::ImageDir dir{"particle_test"};
    std::unique_ptr<Node> root;  // running, as a scene's layer is
};

// ---- documents ----

TEST_F(ParticleTest, ReadsEveryFieldOfADocument) {
    auto s = ParticleSystem::fromFile("particles/trail.plist");
    EXPECT_TRUE(s->isValid());
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->file(), "particles/trail.plist");
    // The message after << is evaluated only when the check fails, so logs()[0] is never taken
    // from an empty list.
    EXPECT_TRUE(logs().empty()) << logs()[0];
    const ParticleConfig& c = s->config();
    EXPECT_EQ(c.texture, "dot.png");
    EXPECT_EQ(c.duration, -1);
    EXPECT_EQ(c.emissionRate, 40);
    EXPECT_EQ(c.maxParticles, 60);
    // Decimals such as 0.8 have no exact binary form and are compared with a tolerance; the whole
    // numbers around them are compared exactly.
    EXPECT_FLOAT_EQ(c.life, 0.8f);
    EXPECT_FLOAT_EQ(c.lifeVariance, 0.2f);
    EXPECT_EQ(c.angle, 90);
    EXPECT_EQ(c.angleVariance, 30);
    EXPECT_EQ(c.speed, 60);
    EXPECT_EQ(c.speedVariance, 20);
    EXPECT_EQ(c.gravity, (Vec2{0, -120}));
    EXPECT_EQ(c.positionVariance, (Vec2{4, 2}));
    EXPECT_EQ(c.startSize, 24);
    EXPECT_EQ(c.startSizeVariance, 6);
    EXPECT_EQ(c.endSize, 4);
    EXPECT_EQ(c.endSizeVariance, 2);
    EXPECT_EQ(c.startSpin, 0);
    EXPECT_EQ(c.startSpinVariance, 90);
    EXPECT_EQ(c.endSpin, 180);
    EXPECT_EQ(c.endSpinVariance, 45);
    EXPECT_FLOAT_EQ(c.startColor.g, 0.4f);
    EXPECT_FLOAT_EQ(c.startColor.b, 0.6f);
    EXPECT_FLOAT_EQ(c.startColorVariance.g, 0.1f);
    EXPECT_FLOAT_EQ(c.endColor.g, 0.8f);
    EXPECT_EQ(c.endColor.a, 0);
    EXPECT_FLOAT_EQ(c.endColorVariance.b, 0.05f);
    EXPECT_EQ(c.blend, BlendMode::Additive);

    // It runs and draws: the document's texture was found.
    auto* sys = root->addChild(std::move(s));
    // 40 a second for half a second gives about 20 births. Lives run from 0.6 to 1 s, so none has
    // died yet and the cap of 60 is far off.
    run(*sys, 0.5);
    EXPECT_GT(sys->particleCount(), 10u);
    RecordingRenderer r;
    sys->draw(r, Affine{}, 1);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].quads.size(), sys->particleCount());
    EXPECT_EQ(r.calls[0].blend, BlendMode::Additive);
}

TEST_F(ParticleTest, MissingOrMalformedDocumentGivesAnInertSystemAndOneLogLine) {
    struct Case {
        const char* name;
        const char* text;  // null: no file at all
    };
    // Two kinds of failure: text that is not JSON at all, and valid JSON whose top level is not an
    // object (an array, a number, null). Both must end the same way as a missing file.
    const Case cases[] = {
        {"missing.plist", nullptr},
        {"empty.plist", ""},
        {"truncated.plist", R"({"texture": "dot.png", "life": )"},
        {"array.plist", R"([{"texture": "dot.png"}])"},
        {"number.plist", "42"},
        {"null.plist", "null"},
        {"text.plist", "<plist><dict></dict></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::trace().clear();
        if (c.text) std::ofstream(dir / c.name) << c.text;
        // The tree owns the system, and addChild() hands back a plain pointer that is good until
        // the node is removed.
        auto* s = root->addChild(ParticleSystem::fromFile(c.name));
        const auto lines = logs();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.name), std::string::npos) << lines[0];
        EXPECT_FALSE(s->isValid());
        EXPECT_FALSE(s->isActive());
        // A full second through the scheduler: a system that had fallen back to some default
        // emission would show particles here.
        engine::scheduler().update(1.0);
        s->resetSystem();  // a restart does not bring it to life either
        engine::scheduler().update(1.0);
        EXPECT_EQ(s->particleCount(), 0u);
        RecordingRenderer r;
        s->draw(r, Affine{}, 1);
        EXPECT_TRUE(r.calls.empty());
        // Taken out so that the next case's scheduler updates don't advance it as well.
        s->removeFromParent();
    }
    // The committed broken document too, through a folder name.
    engine::trace().clear();
    EXPECT_FALSE(ParticleSystem::fromFile("particles/broken.plist")->isValid());
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs()[0].find("particles/broken.plist"), std::string::npos);
}

// A run keeps the documents it has read without a log line: the same settings again without
// reading the file while it is unchanged, a file changed read again, and a bad one logged each
// time it is used.
TEST_F(ParticleTest, DocumentsReadCleanlyAreKeptWhileTheirFileIsUnchanged) {
    ParticleConfigCache cache;
    ServiceSlot<ParticleConfigCache>::fill(&cache);
    const struct Empty {
        ~Empty() { ServiceSlot<ParticleConfigCache>::fill(nullptr); }
    } empty;
    const auto rateOf = [](const char* file) {
        return ParticleSystem::fromFile(file)->config().emissionRate;
    };
    std::ofstream(dir / "kept.plist") << R"({"texture": "dot.png", "emissionRate": 10})";
    EXPECT_EQ(rateOf("kept.plist"), 10);
    const auto once = cache.find(engine::files().fullPath("kept.plist"));
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(rateOf("kept.plist"), 10);
    EXPECT_EQ(cache.find(engine::files().fullPath("kept.plist")), once);  // not read again
    std::ofstream(dir / "kept.plist") << R"({"texture": "dot.png", "emissionRate": 200})";
    EXPECT_EQ(rateOf("kept.plist"), 200);

    std::ofstream(dir / "odd.plist") << R"({"texture": "dot.png", "life": "long"})";
    std::ofstream(dir / "broken.plist") << R"({"texture": )";
    for (const char* name : {"odd.plist", "broken.plist", "gone.plist"}) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(name);
            engine::trace().clear();
            ParticleSystem::fromFile(name);
            ASSERT_EQ(logs().size(), 1u);
            EXPECT_NE(logs()[0].find(name), std::string::npos) << logs()[0];
        }
    }
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(ParticleTest, BadFieldKeepsItsDefaultWithOneLogLineAndTheRestIsRead) {
    const ParticleConfig d;
    struct Case {
        const char* field;  // as it appears in the document
        const char* json;   // its bad value
        bool (*kept)(const ParticleConfig&, const ParticleConfig& d);
    };
    const Case cases[] = {
        {"life", R"("long")", [](auto& c, auto& d) { return c.life == d.life; }},
        {"angle", "true", [](auto& c, auto& d) { return c.angle == d.angle; }},
        {"emissionRate", "-5", [](auto& c, auto& d) { return c.emissionRate == d.emissionRate; }},
        {"lifeVariance", "-1", [](auto& c, auto& d) { return c.lifeVariance == d.lifeVariance; }},
        {"speed", "1e300", [](auto& c, auto& d) { return c.speed == d.speed; }},
        {"endSize", "-2", [](auto& c, auto& d) { return c.endSize == d.endSize; }},
        {"maxParticles", "2.5", [](auto& c, auto& d) { return c.maxParticles == d.maxParticles; }},
        {"maxParticles", "-3", [](auto& c, auto& d) { return c.maxParticles == d.maxParticles; }},
        {"maxParticles", "1e9",
         [](auto& c, auto&) { return c.maxParticles == kMaxParticlesLimit; }},
        {"gravity", "[1]", [](auto& c, auto& d) { return c.gravity == d.gravity; }},
        {"gravity", R"([1, "2"])", [](auto& c, auto& d) { return c.gravity == d.gravity; }},
        {"positionVariance", "[-1, 0]",
         [](auto& c, auto& d) { return c.positionVariance == d.positionVariance; }},
        {"startColor", "[1, 0, 0, 1.5]", [](auto& c, auto&) { return c.startColor.g == 1; }},
        {"endColor", "[1, 0]", [](auto& c, auto&) { return c.endColor.g == 1; }},
        {"endColorVariance", "{}", [](auto& c, auto&) { return c.endColorVariance.a == 0; }},
        {"texture", "7", [](auto& c, auto&) { return c.texture.empty(); }},
        {"blend", R"("multiply")", [](auto& c, auto&) { return c.blend == BlendMode::Normal; }},
        {"blend", "1", [](auto& c, auto&) { return c.blend == BlendMode::Normal; }},
        {"emisionRate", "40", [](auto& c, auto& d) { return c.emissionRate == d.emissionRate; }},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"startSpin": 55, ")") + c.field + "\": " + c.json +
                                 R"(, "angleVariance": 3})";
        SCOPED_TRACE(text);
        engine::trace().clear();
        bool logged = false;
        const auto config = parseParticleConfig(text, "bad.plist", &logged);
        ASSERT_TRUE(config.has_value());
        EXPECT_TRUE(logged);  // told, so that the document is not kept
        EXPECT_TRUE(c.kept(*config, d));
        EXPECT_EQ(config->startSpin, 55);  // the fields around it are read
        EXPECT_EQ(config->angleVariance, 3);
        const auto lines = logs();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("bad.plist"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.field), std::string::npos) << lines[0];
    }
}

// A document's duration is read at the precision of its other numbers: a cake's landing burst,
// 0.12 s at 300 a second, has always come out 35 particles (0.12 s exactly would give 36).
TEST_F(ParticleTest, ADocumentsDurationEmitsWhatItAlwaysHas) {
    const auto c = parseParticleConfig(
        R"({"duration": 0.12, "emissionRate": 300, "maxParticles": 100, "speed": 0, "life": 100})",
        "burst.plist");
    ASSERT_TRUE(c.has_value());
    auto s = std::make_unique<ParticleSystem>("burst.plist", *c, engine::textures().get("dot.png"),
                                              true);
    run(*s, 0.5);
    EXPECT_EQ(s->particleCount(), 35u);
    EXPECT_FALSE(s->isActive());
}

TEST_F(ParticleTest, ColourWithoutAlphaIsOpaqueAndNegativeEndSizeFollowsTheStart) {
    // An endSize of -1 is accepted without a log line, unlike the -2 in the test above. The large
    // endSizeVariance is there to show that it plays no part once the end size follows the start.
    const auto c = parseParticleConfig(
        R"({"startColor": [0.5, 0.25, 0], "startSize": 30, "startSizeVariance": 10,
            "endSize": -1, "endSizeVariance": 50, "speed": 0, "life": 100, "emissionRate": 30})",
        "ok.plist");
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(logs().empty());
    EXPECT_EQ(c->startColor.a, 1);
    EXPECT_EQ(c->startColor.g, 0.25f);
    // Every particle keeps the size it was born with (its start size, variance included).
    auto s =
        std::make_unique<ParticleSystem>("ok.plist", *c, engine::textures().get("dot.png"), true);
    run(*s, 1);
    ASSERT_EQ(s->particleCount(), 30u);
    RecordingRenderer r;
    s->draw(r, Affine{}, 1);
    // Both start outside the possible range of 20 to 40 (30 give or take 10), so the first quad
    // replaces them.
    float smallest = 100, largest = 0;
    for (const Quad& q : r.calls.at(0).quads) {
        // Corner 0 is the bottom left and corner 1 the bottom right of an unturned quad. The
        // picture is square, so the width is the particle's size.
        const float w = q.corners[1].x - q.corners[0].x;
        smallest = std::min(smallest, w), largest = std::max(largest, w);
    }
    EXPECT_GE(smallest, 20);
    EXPECT_LE(largest, 40);
    // Sizes spread over a range of 20, so 30 of them lying within 5 would mean that the variance
    // was ignored.
    EXPECT_GT(largest - smallest, 5);  // the start variance is there
}

TEST_F(ParticleTest, ValidDocumentWithAMissingTextureRunsButDrawsNothing) {
    std::ofstream(dir / "ghost.plist") << R"({"texture": "nowhere.png", "emissionRate": 10})";
    auto s = ParticleSystem::fromFile("ghost.plist");
    EXPECT_TRUE(s->isValid());
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs()[0].find("nowhere.png"), std::string::npos) << logs()[0];
    run(*s, 1);
    // Births don't depend on the texture: 10 a second for 1 s are alive, though none is drawn.
    EXPECT_EQ(s->particleCount(), 10u);
    RecordingRenderer r;
    s->draw(r, Affine{}, 1);
    EXPECT_TRUE(r.calls.empty());

    engine::trace().clear();
    // A document that names no texture is valid too. There is no picture to name in the log, so
    // the line names the document.
    EXPECT_TRUE(ParticleSystem::fromFile("particles/noTexture.plist")->isValid());
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs()[0].find("particles/noTexture.plist"), std::string::npos) << logs()[0];
}

TEST_F(ParticleTest, TextureNamesThatLeaveTheResourceFoldersAreRefusedAndLogged) {
    // A real picture beside the resource root: only the refusal keeps it out.
    const std::filesystem::path outside =
        dir.path().parent_path() / ("particle_test_outside_" + std::to_string(getpid()));
    // The process id in the folder's name keeps test runs going on at the same time out of each
    // other's way.
    std::filesystem::create_directories(outside);
    testimg::writePng(outside / "dot.png", 8, 8, [](int, int) { return testimg::kWhite; });
    // One path climbs out of the folder and back down to the picture just written, one is
    // absolute, and one climbs towards a system file.
    const std::string texts[] = {"../" + outside.filename().string() + "/dot.png",
                                 (outside / "dot.png").string(), "../../etc/passwd"};
    for (const std::string& texture : texts) {
        SCOPED_TRACE(texture);
        engine::trace().clear();
        // Emptied for each name, so the size of 0 checked below shows that this very name put
        // nothing in the cache.
        engine::textures().removeAll();
        std::ofstream(dir / "odd.plist")
            << R"({"texture": ")" + texture + R"(", "emissionRate": 10})";
        auto s = ParticleSystem::fromFile("odd.plist");
        EXPECT_TRUE(s->isValid());  // the system runs, drawing nothing
        run(*s, 1);
        RecordingRenderer r;
        s->draw(r, Affine{}, 1);
        EXPECT_TRUE(r.calls.empty());
        EXPECT_EQ(engine::textures().size(), 0u);
        ASSERT_EQ(logs().size(), 1u);
        EXPECT_NE(logs()[0].find("odd.plist"), std::string::npos) << logs()[0];
        EXPECT_NE(logs()[0].find(texture), std::string::npos) << logs()[0];
    }
    // The overload with an error code doesn't throw, so a failed clean-up can't fail the test.
    std::error_code ec;
    std::filesystem::remove_all(outside, ec);
}

// ---- emission over time ----

TEST_F(ParticleTest, EmitsAtItsRateCarryingFractionsOver) {
    // Most of these rates don't give whole particles per frame. 45 a second is 1.5 a frame:
    // dropping the half would leave 30 after a second. 0.5 a second is 1/60 a frame and would
    // never emit. The tolerance of 1 allows for the fraction still pending.
    for (float rate : {10.0f, 3.0f, 45.0f, 0.5f}) {
        SCOPED_TRACE(rate);
        auto s = make(still(rate));
        run(*s, 1);
        EXPECT_NEAR(static_cast<double>(s->particleCount()), rate, 1.0);
        run(*s, 1);
        EXPECT_NEAR(static_cast<double>(s->particleCount()), 2 * rate, 1.0);
    }
    // The same total whatever the frame length.
    auto s = make(still(10));
    // 120 steps of a sixth of a particle each, against 60 steps of a third at the usual frame
    // length.
    run(*s, 2, 1.0 / 60);
    EXPECT_NEAR(static_cast<double>(s->particleCount()), 20, 1.0);
}

TEST_F(ParticleTest, NeverMoreThanMaxParticlesAlive) {
    // 1000 a second is about 33 a frame, so the cap of 25 is already reached in the first frame
    // and must hold in each one after it.
    ParticleConfig c = still(1000);
    c.maxParticles = 25;
    auto s = make(c);
    for (int i = 0; i < 60; ++i) {
        s->advance(kFrame);
        ASSERT_LE(s->particleCount(), 25u);
    }
    EXPECT_EQ(s->particleCount(), 25u);
    // Zero means no particles at all, not "no limit".
    c.maxParticles = 0;
    auto none = make(c);
    run(*none, 1);
    EXPECT_EQ(none->particleCount(), 0u);
}

TEST_F(ParticleTest, ParticlesDieAtTheEndOfTheirLife) {
    ParticleConfig c = still(10);
    c.life = 0.5f;
    auto s = make(c);
    // The margin of 1 leaves open whether a birth and a death that fall on the same frame are both
    // counted.
    run(*s, 0.5);
    const std::size_t full = s->particleCount();
    EXPECT_NEAR(static_cast<double>(full), 5, 1);
    for (int i = 0; i < 60; ++i) {  // births and deaths balance: 10 a second, half a second each
        s->advance(kFrame);
        EXPECT_NEAR(static_cast<double>(s->particleCount()), 5, 1);
    }
    // No life at all: nothing is ever alive, nothing drawn.
    c.life = 0;
    auto stillborn = make(c);
    run(*stillborn, 1);
    EXPECT_EQ(stillborn->particleCount(), 0u);
}

TEST_F(ParticleTest, StopSystemLetsTheLiveParticlesFinish) {
    ParticleConfig c = still(10);
    c.life = 1;
    auto s = make(c);
    // Births fall at 0.1, 0.2, 0.3, 0.4 and 0.5 s. At 0.9 s the oldest is 0.8 s old, so all five
    // live; at 1.6 s the youngest is 1.1 s old, past its life of 1 s.
    run(*s, 0.5);
    ASSERT_EQ(s->particleCount(), 5u);
    s->stopSystem();
    EXPECT_FALSE(s->isActive());
    // Stopped and finished differ: a system is finished only once it has stopped emitting and its
    // last particle is gone.
    EXPECT_FALSE(s->isFinished());
    run(*s, 0.4);
    EXPECT_EQ(s->particleCount(), 5u);  // none new, none dead yet
    run(*s, 0.7);
    EXPECT_EQ(s->particleCount(), 0u);
    EXPECT_TRUE(s->isFinished());
}

TEST_F(ParticleTest, FiniteDurationStopsEmittingAndTheSystemEndsWithItsLastParticle) {
    ParticleConfig c = still(10);
    c.duration = 1;
    c.life = 2;
    // Driven through the scheduler here, not through run(), since the system has to take itself
    // out of a live tree.
    auto* s = root->addChild(make(c));
    s->setAutoRemoveOnFinish(true);
    // 29 of the 30 frames that make up the duration: still emitting just before the end.
    for (int i = 0; i < 29; ++i) engine::scheduler().update(kFrame);
    EXPECT_TRUE(s->isActive());
    engine::scheduler().update(kFrame);  // 1 s has passed
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->particleCount(), 10u);
    // Now at 1.5 s. The first particle, born at 0.1 s, lives until 2.1 s, so the count can change
    // only through new births.
    for (int i = 0; i < 15; ++i) engine::scheduler().update(kFrame);
    EXPECT_EQ(s->particleCount(), 10u);  // no more emission
    EXPECT_FALSE(s->isFinished());
    EXPECT_EQ(s->parent(), root.get());
    // 95 frames in all, about 3.17 s. The last particle was born at 1 s and dies at 3 s.
    for (int i = 0; i < 50; ++i) engine::scheduler().update(kFrame);  // past 3 s: the last is gone
    EXPECT_TRUE(s->isFinished());
    // Reading `s` is still allowed here: a removed node is kept until collectRemoved(), which
    // TearDown calls.
    EXPECT_EQ(s->parent(), nullptr);  // removed itself; destroyed with the frame's removed nodes
    EXPECT_TRUE(root->children().empty());

    // A zero duration emits nothing; a long frame emits only the part before the end.
    c.duration = 0;
    auto zero = make(c);
    run(*zero, 1);
    EXPECT_EQ(zero->particleCount(), 0u);
    EXPECT_TRUE(zero->isFinished());
    c.duration = 0.5f;
    auto part = make(c);
    // One step of 2 s could give 20 particles, but only the first 0.5 s counts, so 5 are born.
    // Their life of 2 s keeps them alive to the end of the step.
    part->advance(2.0);
    EXPECT_EQ(part->particleCount(), 5u);
}

TEST_F(ParticleTest, ResetSystemTracesTheWorldPositionAndStartsAgain) {
    auto* outer = root->addChild(std::make_unique<Node>());
    // Offset and scale on the outer node, offset on the inner: a trace of the local position, or
    // one that skipped the scale, would give other numbers.
    outer->setPosition({100, 50});
    outer->setScale(2);
    auto* inner = outer->addChild(std::make_unique<Node>());
    inner->setPosition({5, 5});
    ParticleConfig c = still(10);
    c.duration = 0.5f;
    auto* s = inner->addChild(ParticleSystem::fromFile("particles/trail.plist"));
    s->placeAt({10, 20});
    auto* finite = inner->addChild(make(c));
    // Past its duration of 0.5 s: five births, then emission ends while the particles live on. The
    // reset has something to clear and something to restart.
    run(*finite, 1);
    ASSERT_FALSE(finite->isActive());
    ASSERT_EQ(finite->particleCount(), 5u);

    s->resetSystem();
    outer->setPosition({300, 0});  // the trace keeps the position at the moment of the reset
    finite->resetSystem();
    const auto evs = engine::trace().events("particle");
    // One event for each reset, so creating, adding and advancing a system leave no "particle"
    // event.
    ASSERT_EQ(evs.size(), 2u);
    EXPECT_EQ(evs[0]["file"], "particles/trail.plist");
    // x is 100 + 2 * 15 = 130 and y is 50 + 2 * 25 = 100. The second system sits at its parent's
    // origin and, with the outer node moved, gives (310, 10).
    EXPECT_FLOAT_EQ(evs[0]["x"].get<float>(), 100 + 2 * (5 + 10));
    EXPECT_FLOAT_EQ(evs[0]["y"].get<float>(), 50 + 2 * (5 + 20));
    EXPECT_EQ(evs[1]["file"], "test.plist");
    EXPECT_FLOAT_EQ(evs[1]["x"].get<float>(), 300 + 2 * 5);
    EXPECT_FLOAT_EQ(evs[1]["y"].get<float>(), 0 + 2 * 5);

    // Cleared and emitting again, for its whole duration, from where the emitter is now.
    EXPECT_EQ(finite->particleCount(), 0u);
    EXPECT_TRUE(finite->isActive());
    finite->placeAt({40, 40});
    run(*finite, 1);
    EXPECT_EQ(finite->particleCount(), 5u);
    // A particle left over from before the reset would still be at (0, 0).
    for (Vec2 p : finite->particlePositions()) EXPECT_EQ(p, (Vec2{40, 40}));

    // Without a parent the position is the world position.
    auto lone = make(c);
    lone->placeAt({7, 8});
    lone->resetSystem();
    EXPECT_EQ(engine::trace().events("particle").back()["x"], 7.0);
}

TEST_F(ParticleTest, MovingTheEmitterLeavesLiveParticlesWhereTheyAre) {
    auto* s = root->addChild(make(still(10)));
    s->placeAt({100, 100});
    run(*s, 0.5);
    s->placeAt({300, 200});
    run(*s, 0.5);
    // The list runs from oldest to youngest, so the first five were born before the move. With no
    // speed they must match the birthplace exactly.
    const auto positions = s->particlePositions();
    ASSERT_EQ(positions.size(), 10u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(positions[i], (Vec2{100, 100})) << i;
    for (std::size_t i = 5; i < 10; ++i) EXPECT_EQ(positions[i], (Vec2{300, 200})) << i;
}

TEST_F(ParticleTest, ParticlesFlyAtTheirAngleAndSpeedUnderGravity) {
    // One particle, thrown up and to the left at 45 degrees; gravity pulls it down.
    ParticleConfig c{.emissionRate = 30, .life = 100, .angle = 135, .speed = 100};
    // The cap makes element 0 of particlePositions() the one particle thrown, born in the first
    // frame at 30 a second.
    c.maxParticles = 1;
    c.gravity = {0, -60};
    auto s = make(c);
    s->placeAt({500, 300});
    run(*s, 1 + kFrame);  // born at the end of the first frame, then 1 s of flight
    ASSERT_EQ(s->particleCount(), 1u);
    const Vec2 p = s->particlePositions()[0];
    // At 135 degrees the speed of 100 splits into about 70.7 to the left and 70.7 up.
    const float v = 100 / std::sqrt(2.0f);
    // Gravity has no horizontal part, so x ends at about 429.3 with hardly any error.
    EXPECT_NEAR(p.x, 500 - v, 0.01);
    // y = v t - g t^2 / 2, give or take the step of the frame-by-frame integration.
    EXPECT_NEAR(p.y, 300 + v - 30, 1.5);
    // The bound is about 341.7, while without gravity the particle would be at 370.7.
    EXPECT_LT(p.y, 300 + v - 29);  // and it does fall below the straight line
}

TEST_F(ParticleTest, SameSeedSameParticlesOtherSeedOthers) {
    // Seeds before the document is loaded, so each random number the system draws follows from the
    // seed.
    auto positions = [this](std::uint32_t seed) {
        Random::seed(seed);
        auto s = ParticleSystem::fromFile("particles/trail.plist");
        run(*s, 1);
        return s->particlePositions();
    };
    const auto a = positions(7), b = positions(7), other = positions(8);
    // Two empty lists would be equal and prove nothing. The shortest life is 0.6 s, so at least
    // the births of the last 0.6 s, about 24, are alive.
    ASSERT_GT(a.size(), 20u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
}

TEST_F(ParticleTest, AdvancesOnlyWhileRunning) {
    // A node of its own, because the fixture's root has already been entered.
    auto offstage = std::make_unique<Node>();  // not in a running tree
    auto* s = offstage->addChild(make(still(10)));
    for (int i = 0; i < 30; ++i) engine::scheduler().update(kFrame);
    EXPECT_EQ(s->particleCount(), 0u);
    offstage->onEnter();
    for (int i = 0; i < 30; ++i) engine::scheduler().update(kFrame);
    // Ten and not twenty: the second spent outside the running tree is not made up for on
    // entering.
    EXPECT_EQ(s->particleCount(), 10u);
    offstage->onExit();
    for (int i = 0; i < 30; ++i) engine::scheduler().update(kFrame);
    // Leaving the tree freezes the system as it is; the particles are kept.
    EXPECT_EQ(s->particleCount(), 10u);
    EXPECT_FALSE(engine::scheduler().isScheduled(s));
}

// ---- drawing ----

TEST_F(ParticleTest, QuadsInterpolateSizeSpinAndColourOverLife) {
    // Born once at (50, 60); half-way through its life at the time of drawing.
    ParticleConfig c{.texture = "bar.png", .emissionRate = 30, .life = 1, .speed = 0};
    // One particle only, so there is a single quad to check and no later birth joins it.
    c.maxParticles = 1;
    c.startSize = 40, c.endSize = 0;
    c.startSpin = 0, c.endSpin = 180;
    c.startColor = {1, 0, 0, 1}, c.endColor = {0, 0, 1, 0};
    c.blend = BlendMode::Additive;
    auto* s = root->addChild(make(c));
    s->placeAt({50, 60});
    s->advance(kFrame);  // born
    // The particle's age goes from 0 to half its life of 1 s, so each pair of start and end values
    // is met in the middle: size 20, spin 90, red and blue 0.5.
    s->advance(0.5);
    RecordingRenderer r;
    s->draw(r, Affine::translate(7, 9), 0.5f);
    ASSERT_EQ(r.calls.size(), 1u);
    ASSERT_EQ(r.calls[0].quads.size(), 1u);
    const Quad& q = r.calls[0].quads[0];
    // 20 wide, 10 high (the bar's proportions), turned 90 degrees clockwise about its centre.
    const Vec2 expected[4] = {
        {50 - 5, 60 + 10}, {50 - 5, 60 - 10}, {50 + 5, 60 - 10}, {50 + 5, 60 + 10}};
    // Unturned, the corners run from the bottom left: (40, 55), (60, 55), (60, 65), (40, 65). A
    // clockwise quarter turn about (50, 60) takes the first, at offset (-10, -5), to offset (-5,
    // 10), which is (45, 70).
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q.corners[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(q.corners[i].y, expected[i].y, 1e-3) << i;
    }
    EXPECT_NEAR(q.color.r, 0.5, 1e-5);
    EXPECT_NEAR(q.color.b, 0.5, 1e-5);
    EXPECT_NEAR(q.color.a, 0.25, 1e-5);  // half faded, times the opacity
    EXPECT_EQ(r.calls[0].blend, BlendMode::Additive);
    // The emitter sits at (50, 60) in its parent: the parent's world is `world` without it.
    const Vec2 origin = r.calls[0].world.apply({0, 0});
    // The quads are in the parent's space, so this origin of (-43, -51) carries the point (50, 60)
    // back to (7, 9), where the emitter was drawn.
    EXPECT_NEAR(origin.x, 7 - 50, 1e-3);
    EXPECT_NEAR(origin.y, 9 - 60, 1e-3);

    RecordingRenderer none;
    s->draw(none, Affine{}, 0);  // fully transparent: nothing to draw
    EXPECT_TRUE(none.calls.empty());
}

class ParticlePixelTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        renderer = SdlRenderer::offscreen();
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        renderer.reset();
        ParticleTest::TearDown();
    }
    Surface render() {
        renderer->beginFrame();
        engine::drawTree(*renderer, *root);
        Surface frame = renderer->readPixels();
        renderer->endFrame();
        return frame;
    }
    // The pixel under design point (x, y), y up.
    static Rgba at(const Surface& frame, float x, float y) {
        return frame.pixel(static_cast<int>(x), static_cast<int>(640 - y));
    }
    std::unique_ptr<SdlRenderer> renderer;
};

TEST_F(ParticlePixelTest, ParticlesAppearWhereTheyWereBornInTheParentsSpace) {
    auto* layer = root->addChild(std::make_unique<Node>());
    layer->setPosition({200, 100});
    ParticleConfig c = still(30);
    c.maxParticles = 1;
    c.startSize = c.endSize = 20;
    c.startColor = c.endColor = {1, 0, 0, 1};
    auto* s = layer->addChild(make(c));
    s->placeAt({100, 100});  // world (300, 200)
    // 30 a second gives exactly one birth in this frame, before the emitter is moved.
    s->advance(kFrame);
    // The emitter turns, grows and moves away: its particle stays, at its size.
    s->placeAt({400, 300});
    s->setScale(3);
    s->setRotation(30);
    const Surface frame = render();
    // The particle covers 290 to 310 across and 190 to 210 up. (308, 208) lies just inside a
    // corner, which a turned square would leave uncovered; (313, 200) and (300, 187) lie 3
    // outside, where a scaled one would reach.
    EXPECT_EQ(at(frame, 300, 200), testimg::kRed);
    EXPECT_EQ(at(frame, 308, 208), testimg::kRed);
    EXPECT_EQ(at(frame, 313, 200), testimg::kBlack);
    EXPECT_EQ(at(frame, 300, 187), testimg::kBlack);
    // The emitter's new place in the world, (200 + 400, 100 + 300): nothing may have followed it
    // there.
    EXPECT_EQ(at(frame, 600, 400), testimg::kBlack);

    layer->setOpacity(0.5f);  // the tree's opacity fades the particle
    const Rgba faded = at(render(), 300, 200);
    // Half of full red over the black background.
    EXPECT_NEAR(faded.r, 128, 2);
}

TEST_F(ParticlePixelTest, BlendModeComesFromTheDocument) {
    // With normal blending the second opaque particle covers the first and red stays at half, 128.
    // With additive blending the two halves add up to full red, 255.
    for (auto [blend, expected] : {std::pair{"normal", 128}, {"additive", 255}}) {
        SCOPED_TRACE(blend);
        // Takes out the first pass's system, whose particles would otherwise add to this pixel.
        root->removeAllChildren();
        // Two half-red particles on the same spot.
        std::ofstream(dir / "two.plist")
            << R"({"texture": "dot.png", "emissionRate": 60, "maxParticles": 2, "speed": 0,
                   "life": 10, "startSize": 16, "endSize": -1, "startColor": [0.5, 0, 0, 1],
                   "endColor": [0.5, 0, 0, 1], "blend": ")"
            << blend << "\"}";
        auto* s = root->addChild(ParticleSystem::fromFile("two.plist"));
        s->placeAt({480, 320});
        // Three frames at 60 a second would give six births; the cap leaves two. Start and end
        // colours are equal and the size is kept, so their age doesn't change the picture.
        run(*s, 0.1);
        ASSERT_EQ(s->particleCount(), 2u);
        EXPECT_NEAR(at(render(), 480, 320).r, expected, 2);
    }
}

}  // namespace
