// SdlRenderer on its off-screen target: sprites from generated PNGs drawn through the scene graph
// and read back pixel by pixel; screen capture to PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/draw_list.h"
#include "engine/graph/sprite.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/texture.h"
#include "engine/system/engine.h"
#include "test_images.h"
#include "tests/support/file_size_limit.h"

namespace {

using engine::Node;
using engine::Rect;
using engine::Rgba;
using engine::SdlRenderer;
using engine::Sprite;
using engine::Surface;
using engine::Vec2;
using testimg::kBlack;
using testimg::kBlue;
using testimg::kGreen;
using testimg::kRed;
using testimg::kWhite;

// The pixel of a 960 x 640 frame under design point (x, y), y up.
Rgba at(const Surface& frame, float x, float y) {
    return frame.pixel(static_cast<int>(x), static_cast<int>(640 - y));
}

bool near(Rgba a, Rgba b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

std::string str(Rgba c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        engine::trace().openMemory();
        engine::trace().clear();
        testimg::writeQuadrants(dir / "quad.png", 40, 20);
        for (auto [name, colour] :
             {std::pair{"red.png", kRed}, {"blue.png", kBlue}, {"white.png", kWhite}})
            testimg::writePng(dir / name, 40, 20, [c = colour](int, int) { return c; });
        renderer = SdlRenderer::offscreen();
        ASSERT_NE(renderer, nullptr);
        scene = std::make_unique<Node>();
    }
    void TearDown() override {
        scene.reset();
        renderer.reset();
        engine::textures().removeAll();
        engine::trace().close();
        engine::setLogQuiet(false);
    }

    Sprite* add(const std::string& file, Vec2 pos, Node* parent = nullptr) {
        auto* s = (parent ? parent : scene.get())->addChild(std::make_unique<Sprite>(file));
        s->setPosition(pos);
        return s;
    }
    Surface render() {
        renderer->beginFrame();
        engine::drawTree(*renderer, *scene);
        Surface frame = renderer->readPixels();
        renderer->endFrame();
        return frame;
    }

    testimg::ImageDir dir{"renderer_test"};
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<Node> scene;
};

// Checks the screen rectangle `r` shows the four colours at its quarter points and, unless told
// otherwise, black just outside each edge.
void expectQuadrants(const Surface& frame, const Rect& r, Rgba tl, Rgba tr, Rgba bl, Rgba br,
                     bool blackAround = true) {
    const float x1 = r.minX() + r.size.width / 4, x3 = r.maxX() - r.size.width / 4;
    const float y1 = r.minY() + r.size.height / 4, y3 = r.maxY() - r.size.height / 4;
    EXPECT_EQ(str(at(frame, x1, y3)), str(tl)) << "top left";
    EXPECT_EQ(str(at(frame, x3, y3)), str(tr)) << "top right";
    EXPECT_EQ(str(at(frame, x1, y1)), str(bl)) << "bottom left";
    EXPECT_EQ(str(at(frame, x3, y1)), str(br)) << "bottom right";
    if (!blackAround) return;
    EXPECT_EQ(str(at(frame, r.minX() - 2, r.midY())), str(kBlack)) << "left of it";
    EXPECT_EQ(str(at(frame, r.maxX() + 2, r.midY())), str(kBlack)) << "right of it";
    EXPECT_EQ(str(at(frame, r.midX(), r.minY() - 2)), str(kBlack)) << "below it";
    EXPECT_EQ(str(at(frame, r.midX(), r.maxY() + 2)), str(kBlack)) << "above it";
}

TEST_F(RendererTest, SpritePlacementFollowsAnchorScaleAndClockwiseRotation) {
    struct Case {
        const char* what;
        Vec2 anchor;
        float scaleX, scaleY, rotation;
        Rect expected;  // on screen, design units
        Rgba tl, tr, bl, br;
    };
    // The image (40 x 20): red top left, green top right, blue bottom left, white bottom right.
    const Case cases[] = {
        {"centre anchor",
         {0.5f, 0.5f},
         1,
         1,
         0,
         {{280, 190}, {40, 20}},
         kRed,
         kGreen,
         kBlue,
         kWhite},
        {"bottom-left anchor",
         {0, 0},
         1,
         1,
         0,
         {{300, 200}, {40, 20}},
         kRed,
         kGreen,
         kBlue,
         kWhite},
        {"top-right anchor", {1, 1}, 1, 1, 0, {{260, 180}, {40, 20}}, kRed, kGreen, kBlue, kWhite},
        {"scale 2 x 3", {0.5f, 0.5f}, 2, 3, 0, {{260, 170}, {80, 60}}, kRed, kGreen, kBlue, kWhite},
        {"quarter turn",
         {0.5f, 0.5f},
         1,
         1,
         90,
         {{290, 180}, {20, 40}},
         kBlue,
         kRed,
         kWhite,
         kGreen},
        {"half turn", {0.5f, 0.5f}, 1, 1, 180, {{280, 190}, {40, 20}}, kWhite, kBlue, kGreen, kRed},
        {"quarter turn back",
         {0.5f, 0.5f},
         1,
         1,
         -90,
         {{290, 180}, {20, 40}},
         kGreen,
         kWhite,
         kRed,
         kBlue},
        {"quarter turn about corner",
         {0, 0},
         1,
         1,
         90,
         {{300, 160}, {20, 40}},
         kBlue,
         kRed,
         kWhite,
         kGreen},
        {"turn and stretch",
         {0.5f, 0.5f},
         2,
         1,
         90,
         {{290, 160}, {20, 80}},
         kBlue,
         kRed,
         kWhite,
         kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildren();
        Node::collectRemoved();
        Sprite* s = add("quad.png", {300, 200});
        s->setAnchor(c.anchor);
        s->setScale(c.scaleX, c.scaleY);
        s->setRotation(c.rotation);
        expectQuadrants(render(), c.expected, c.tl, c.tr, c.bl, c.br);
    }
}

TEST_F(RendererTest, ChildrenLiveInTheParentsSpace) {
    Sprite* parent = add("red.png", {480, 320});
    parent->setRotation(90);
    parent->setScale(2);
    // The parent's local top-right corner (40, 20): rotated clockwise about its centre and doubled.
    Sprite* child = add("quad.png", {40, 20}, parent);
    child->setScale(0.25f);  // 10 x 5 in the parent, 20 x 10 before the turn on screen
    const Surface frame = render();
    // Parent centre (480, 320); (+20, +10) local -> (+40, +20) scaled -> turned: (+20, -40).
    expectQuadrants(frame, {{495, 270}, {10, 20}}, kBlue, kRed, kWhite, kGreen, false);
    EXPECT_EQ(at(frame, 470, 340), kRed);  // the parent, 40 wide and 80 tall after the turn
    EXPECT_EQ(at(frame, 455, 340), kBlack);
}

TEST_F(RendererTest, OpacityMultipliesDownAndBlendsOverBlack) {
    struct Case {
        float parent, child;
        int level;
    };
    for (const Case c : {Case{1, 0.5f, 128}, {0.5f, 0.5f, 64}, {0.5f, 1, 128}, {0, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.parent) + " x " + std::to_string(c.child));
        scene->removeAllChildren();
        Node::collectRemoved();
        auto* group = scene->addChild(std::make_unique<Node>());
        group->setOpacity(c.parent);
        add("white.png", {480, 320}, group)->setOpacity(c.child);
        const auto v = static_cast<std::uint8_t>(c.level);
        const Rgba got = at(render(), 480, 320);
        EXPECT_TRUE(near(got, {v, v, v, 255})) << str(got);
    }
}

TEST_F(RendererTest, FillScreenDarkensTheFrameByItsAlpha) {
    add("white.png", {480, 320});
    renderer->beginFrame();
    engine::drawTree(*renderer, *scene);
    renderer->fillScreen({0, 0, 0, 0.5f});
    const Surface frame = renderer->readPixels();
    renderer->endFrame();
    EXPECT_TRUE(near(at(frame, 480, 320), {127, 127, 127, 255})) << str(at(frame, 480, 320));
    EXPECT_EQ(at(frame, 10, 10), kBlack);
}

TEST_F(RendererTest, AdditiveBlendAddsColours) {
    add("blue.png", {480, 320});
    Sprite* top = add("red.png", {480, 320});
    EXPECT_EQ(at(render(), 480, 320), kRed);
    top->setBlend(engine::BlendMode::Additive);
    EXPECT_EQ(at(render(), 480, 320), (Rgba{255, 0, 255, 255}));
}

TEST_F(RendererTest, InvisibleParentHidesItsWholeSubtree) {
    auto* group = scene->addChild(std::make_unique<Node>());
    Sprite* inner = add("white.png", {300, 300}, group);
    add("white.png", {20, 20}, inner);  // grandchild, at (300, 300) + (20 - 20, 20 - 10)
    add("red.png", {600, 300});
    group->setVisible(false);
    Surface frame = render();
    EXPECT_EQ(at(frame, 300, 300), kBlack);
    EXPECT_EQ(at(frame, 300, 310), kBlack);
    EXPECT_EQ(at(frame, 600, 300), kRed);

    group->setVisible(true);
    frame = render();
    EXPECT_EQ(at(frame, 300, 300), kWhite);
    EXPECT_EQ(at(frame, 300, 315), kWhite);
}

TEST_F(RendererTest, GlobalZBeatsTreeOrderAndNegativeLocalZGoesBehindTheParent) {
    struct Case {
        const char* what;
        int childLocalZ;
        float parentGlobalZ, childGlobalZ;
        Rgba seen;
    };
    // A red parent with a blue child of the same size on top of it.
    const Case cases[] = {
        {"child after parent", 0, 0, 0, kBlue},
        {"negative local z", -1, 0, 0, kRed},
        {"parent in front by global z", 0, 1, 0, kRed},
        {"child in front by global z despite negative local z", -1, 0, 1, kBlue},
        {"negative global z goes behind", 0, 0, -1, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildren();
        Node::collectRemoved();
        Sprite* parent = add("red.png", {480, 320});
        parent->setGlobalZOrder(c.parentGlobalZ);
        Sprite* child = parent->addChild(std::make_unique<Sprite>("blue.png"), c.childLocalZ);
        child->setPosition({20, 10});
        child->setGlobalZOrder(c.childGlobalZ);
        EXPECT_EQ(str(at(render(), 480, 320)), str(c.seen));
    }

    // Across subtrees: a node deep in the first branch drawn over the whole second branch.
    scene->removeAllChildren();
    Node::collectRemoved();
    auto* first = scene->addChild(std::make_unique<Node>());
    add("red.png", {480, 320}, first)->setGlobalZOrder(2);
    auto* second = scene->addChild(std::make_unique<Node>());
    add("blue.png", {480, 320}, second)->setGlobalZOrder(1);
    add("white.png", {480, 320}, second);
    EXPECT_EQ(str(at(render(), 480, 320)), str(kRed));
}

// The window keeps the picture's shape: on a square output the design area fills the width, with
// black bars above and below that nothing is drawn into, and frames read back leave the bars out.
TEST_F(RendererTest, KeepingTheShapePutsBarsAboveAndBelowASquareOutput) {
    renderer = SdlRenderer::offscreen(480, 480);
    ASSERT_NE(renderer, nullptr);
    testimg::writeQuadrants(dir / "big.png", 480, 320);
    add("big.png", {480, 320})->setScale(2);
    add("white.png", {480, 700})->setScale(4);  // above the design area: would be in the top bar
    renderer->beginFrame();
    engine::drawTree(*renderer, *scene);
    const Surface out = renderer->readOutputPixels();
    const Surface frame = renderer->readPixels();
    renderer->endFrame();

    // Scale 0.5: the picture is 480 x 320, rows 80 .. 399.
    EXPECT_EQ(renderer->shownRect(), (engine::Rect{{0, 80}, {480, 320}}));
    for (int y : {0, 40, 79, 400, 479}) {
        EXPECT_EQ(str(out.pixel(240, y)), str(kBlack)) << "bar row " << y;
    }
    EXPECT_EQ(str(out.pixel(1, 81)), str(kRed));
    EXPECT_EQ(str(out.pixel(478, 81)), str(kGreen));
    EXPECT_EQ(str(out.pixel(1, 398)), str(kBlue));
    EXPECT_EQ(str(out.pixel(478, 398)), str(kWhite));
    ASSERT_EQ(frame.width(), 960);
    ASSERT_EQ(frame.height(), 640);
    EXPECT_EQ(str(frame.pixel(2, 2)), str(kRed));
    EXPECT_EQ(str(frame.pixel(957, 637)), str(kWhite));
}

TEST_F(RendererTest, ExactFitStretchesTheWholeDesignAreaOntoASquareOutput) {
    renderer = SdlRenderer::offscreen(480, 480, {.keepShape = false});
    ASSERT_NE(renderer, nullptr);
    // Exactly the design area, 960 x 640, from an image big enough that SDL's software stretch
    // (nearest texel, off by up to half a texel) cannot shift the colour borders.
    testimg::writeQuadrants(dir / "big.png", 480, 320);
    add("big.png", {480, 320})->setScale(2);
    add("white.png", {0, 320})->setAnchor({0, 0});  // x 0..40, y 320..340
    renderer->beginFrame();
    engine::drawTree(*renderer, *scene);
    const Surface out = renderer->readOutputPixels();
    const Surface frame = renderer->readPixels();
    renderer->endFrame();

    ASSERT_EQ(out.width(), 480);
    ASSERT_EQ(out.height(), 480);
    EXPECT_EQ(str(out.pixel(0, 0)), str(kRed));
    EXPECT_EQ(str(out.pixel(479, 0)), str(kGreen));
    EXPECT_EQ(str(out.pixel(0, 479)), str(kBlue));
    EXPECT_EQ(str(out.pixel(479, 479)), str(kWhite));
    EXPECT_EQ(str(out.pixel(238, 238)), str(kRed));
    EXPECT_EQ(str(out.pixel(241, 241)), str(kWhite));
    // The small sprite: x halved (0..20), y times 3/4 (rows 225..240).
    EXPECT_EQ(str(out.pixel(10, 232)), str(kWhite));
    EXPECT_EQ(str(out.pixel(22, 232)), str(kRed));
    EXPECT_EQ(str(out.pixel(10, 222)), str(kRed));

    // Frames read back come at the design size, whatever the output.
    ASSERT_EQ(frame.width(), 960);
    ASSERT_EQ(frame.height(), 640);
    EXPECT_EQ(str(frame.pixel(0, 0)), str(kRed));
    EXPECT_EQ(str(frame.pixel(959, 639)), str(kWhite));
    EXPECT_EQ(str(at(frame, 20, 330)), str(kWhite));
}

// A node drawing a few coloured quads of one texture, as a particle system does.
class QuadNode : public Node {
public:
    explicit QuadNode(std::shared_ptr<engine::Texture> t) : texture_(std::move(t)) {}
    void draw(engine::Renderer& r, const engine::Affine& world, float) const override {
        const engine::Quad quads[] = {
            {{{100, 100}, {120, 100}, {120, 120}, {100, 120}}, {1, 0, 0, 1}},
            {{{200, 100}, {220, 100}, {220, 140}, {200, 140}}, {0, 0, 1, 1}},
            {{{300, 100}, {320, 100}, {320, 120}, {300, 120}}, {0, 1, 0, 0}},  // transparent
        };
        r.drawQuads(*texture_, quads, world, engine::BlendMode::Normal);
    }

private:
    std::shared_ptr<engine::Texture> texture_;
};

TEST_F(RendererTest, QuadsTakeTheirCornersAndColours) {
    auto* node = scene->addChild(std::make_unique<QuadNode>(engine::textures().get("white.png")));
    node->setPosition({10, 0});
    const Surface frame = render();
    EXPECT_EQ(at(frame, 120, 110), kRed);
    EXPECT_EQ(at(frame, 220, 135), kBlue);
    EXPECT_EQ(at(frame, 220, 145), kBlack);
    EXPECT_EQ(at(frame, 105, 110), kBlack);  // moved right by the node's position
    EXPECT_EQ(at(frame, 320, 110), kBlack);
}

TEST_F(RendererTest, TextureOutlivesTheRendererItWasUploadedTo) {
    auto texture = engine::textures().get("quad.png");
    add("quad.png", {480, 320});
    EXPECT_EQ(at(render(), 470, 325), kRed);
    renderer = SdlRenderer::offscreen();  // the first renderer and its GPU copies go
    // A stale copy would be handed to SDL to free; SDL cannot free it and says so here (its own
    // code is not under the sanitizer).
    SDL_ClearError();
    EXPECT_EQ(at(render(), 470, 325), kRed);
    EXPECT_STREQ(SDL_GetError(), "");
    renderer.reset();
    scene.reset();
    engine::textures().removeAll();
    texture.reset();  // frees its one live GPU copy, nothing twice
}

TEST_F(RendererTest, FullScreenPicturesAndMirroredOnesLandExactly) {
    // SDL's software triangles map a screen-sized picture wrongly (squeezed, with a seam along the
    // diagonal); every background is one. The corners of each quarter must be where they belong,
    // upright and mirrored.
    testimg::writeQuadrants(dir / "screen.png", 960, 640);
    struct Case {
        const char* name;
        float sx, sy;
        Rgba topLeft, topRight, bottomLeft, bottomRight;
    };
    const std::vector<Case> cases = {
        {"upright", 1, 1, kRed, kGreen, kBlue, kWhite},
        {"mirrored in x", -1, 1, kGreen, kRed, kWhite, kBlue},
        {"mirrored in y", 1, -1, kBlue, kWhite, kRed, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        engine::Node::collectRemoved();
        add("screen.png", {480, 320})->setScale(c.sx, c.sy);
        const Surface frame = render();
        EXPECT_EQ(str(at(frame, 2, 637)), str(c.topLeft));
        EXPECT_EQ(str(at(frame, 957, 637)), str(c.topRight));
        EXPECT_EQ(str(at(frame, 2, 2)), str(c.bottomLeft));
        EXPECT_EQ(str(at(frame, 957, 2)), str(c.bottomRight));
        EXPECT_EQ(str(at(frame, 478, 322)), str(c.topLeft));  // both sides of the centre
        EXPECT_EQ(str(at(frame, 482, 318)), str(c.bottomRight));
    }
}

class CaptureTest : public RendererTest {};

// The names of the part files left in `folder`.
std::vector<std::string> partFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.ends_with(".part") && !std::filesystem::is_symlink(e.symlink_status())) {
            names.push_back(name);
        }
    }
    return names;
}

TEST_F(CaptureTest, RequestWritesTheNextFrameAndCompletesAtTheNextRunCompletions) {
    auto& capture = engine::capture();
    add("quad.png", {480, 320})->setScale(3);
    int calls = 0;
    bool gotOk = false;
    std::string gotPath;
    capture.request("shot.png",
                    [&](bool ok, const std::string& path) { ++calls, gotOk = ok, gotPath = path; });
    EXPECT_TRUE(capture.pending());
    capture.runCompletions();  // nothing written yet
    EXPECT_EQ(calls, 0);

    renderer->beginFrame();
    engine::drawTree(*renderer, *scene);
    const Surface frame = renderer->readPixels();
    capture.captureFrame(frame);
    renderer->endFrame();
    EXPECT_FALSE(capture.pending());
    EXPECT_EQ(calls, 0);  // the game hears of it at the next frame

    capture.runCompletions();
    const std::string expected = (dir / "shot.png").string();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(gotOk);
    EXPECT_EQ(gotPath, expected);
    const auto evs = engine::trace().events("capture");
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0]["file"], expected);
    EXPECT_EQ(evs[0]["ok"], true);

    SDL_Surface* loaded = IMG_Load(expected.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 960);
    EXPECT_EQ(rgba->h, 640);
    bool same = rgba->w == 960 && rgba->h == 640;
    for (int y = 0; same && y < 640; ++y)
        same = std::memcmp(static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                           frame.data() + y * frame.pitch(), frame.pitch()) == 0;
    SDL_FreeSurface(rgba);
    EXPECT_TRUE(same) << "the PNG's pixels differ from the frame's";
    EXPECT_EQ(at(frame, 440, 335), kRed);  // and the frame was not blank (inside the red quarter)

    capture.runCompletions();
    EXPECT_EQ(calls, 1);  // each completion runs once
}

TEST_F(CaptureTest, UnwritablePathReportsFailureWithOneLogLine) {
    auto& capture = engine::capture();
    bool called = false, gotOk = true;
    capture.request("no/such/folder/shot.png",
                    [&](bool ok, const std::string&) { called = true, gotOk = ok; });
    capture.captureFrame(render());
    capture.runCompletions();
    EXPECT_TRUE(called);
    EXPECT_FALSE(gotOk);
    const auto logs = engine::trace().events("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0]["msg"].get<std::string>().find("no/such/folder/shot.png"), std::string::npos);
    const auto evs = engine::trace().events("capture");
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0]["ok"], false);

    EXPECT_FALSE(engine::savePng(Surface{}, (dir / "empty.png").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
}

// A rendered frame is opaque and goes to the file as three channels; a frame with translucent
// pixels keeps its alpha. Either way the file decodes to the frame's pixels exactly.
TEST_F(CaptureTest, APictureDecodesToTheFramesPixelsWithAlphaOnlyWhereItIsNeeded) {
    struct Case {
        const char* name;
        bool translucent;
        bool alphaInFile;
    };
    for (const Case c : {Case{"opaque.png", false, false}, Case{"translucent.png", true, true}}) {
        SCOPED_TRACE(c.name);
        Surface frame(96, 64);
        std::uint32_t noise = 777;
        for (int i = 0; i < 96 * 64 * 4; ++i) {
            noise = noise * 1664525u + 1013904223u;
            frame.data()[i] = static_cast<std::uint8_t>(noise >> 24);
            if (i % 4 == 3 && !c.translucent) frame.data()[i] = 255;
        }
        const std::string path = (dir / c.name).string();
        ASSERT_TRUE(engine::savePng(frame, path));
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        EXPECT_EQ(SDL_ISPIXELFORMAT_ALPHA(loaded->format->format), c.alphaInFile);
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(rgba, nullptr);
        bool same = rgba->w == 96 && rgba->h == 64;
        for (int y = 0; same && y < 64; ++y)
            same = std::memcmp(static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                               frame.data() + y * frame.pitch(), frame.pitch()) == 0;
        SDL_FreeSurface(rgba);
        EXPECT_TRUE(same) << "the PNG's pixels differ from the frame's";
    }
}

// A full disk (here: a file-size limit far below the picture) and a second capture: the file under
// the name is always a whole picture, the earlier one until a new one is completely written, and
// nothing else is left in the folder.
TEST_F(CaptureTest, APictureIsWrittenWholeOrNotAtAll) {
    Surface frame(960, 640);
    // Noise, so that the picture cannot shrink below the limit.
    std::uint32_t noise = 12345;
    for (int i = 0; i < 960 * 640 * 4; ++i) {
        noise = noise * 1664525u + 1013904223u;
        frame.data()[i] = static_cast<std::uint8_t>(noise >> 24);
    }
    const std::filesystem::path shot = dir / "whole.png";
    {
        std::ofstream old(shot, std::ios::binary);
        old << "the earlier picture";
    }
    {
        testsupport::FileSizeLimit full(64 * 1024);
        std::string why;
        EXPECT_FALSE(engine::savePng(frame, shot.string(), &why));
        EXPECT_FALSE(why.empty());
    }
    auto contents = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(contents(shot) == "the earlier picture") << "the earlier picture was replaced";
    EXPECT_EQ(partFiles(dir.path()), std::vector<std::string>{});
    const auto logs = engine::trace().events("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0]["msg"].get<std::string>().find(shot.string()), std::string::npos);

    ASSERT_TRUE(engine::savePng(frame, shot.string()));
    EXPECT_GT(std::filesystem::file_size(shot), 64u * 1024);
    SDL_Surface* loaded = IMG_Load(shot.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    EXPECT_EQ(loaded->w, 960);
    SDL_FreeSurface(loaded);
    EXPECT_EQ(partFiles(dir.path()), std::vector<std::string>{});
}

// A symbolic link where a capture once put its temporary file, pointing out of the folder: the
// capture neither writes through it nor follows it; the picture lands under its own name.
TEST_F(CaptureTest, NeverWritesThroughALinkBesideThePicture) {
    const std::filesystem::path outside = dir / "outside";
    std::filesystem::create_directory(outside);
    const std::filesystem::path target = outside / "precious.txt";
    std::ofstream(target) << "precious";
    const std::filesystem::path shot = dir / "GalleryImageName.png";
    std::filesystem::create_symlink(target, dir / "GalleryImageName.png.part");

    ASSERT_TRUE(engine::savePng(render(), shot.string()));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(shot)));
    SDL_Surface* loaded = IMG_Load(shot.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_FreeSurface(loaded);
}

}  // namespace
