// Textures, the texture cache and sprites, from PNG files written for each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <SDL_image.h>
#include <zlib.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/draw_list.h"
#include "engine/graph/sprite.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/texture.h"
#include "engine/system/engine.h"
#include "test_images.h"

namespace {

using engine::Size;

// Binary mode keeps the bytes as they are on disk; a file that cannot be opened gives an empty
// string.
std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is a temporary, closed at the end of the statement,
// so the next line can load the complete file.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG file of the signature and `chunks` (type, data), each with its right checksum.
std::string pngOf(const std::vector<std::pair<std::string, std::string>>& chunks) {
    std::string out = "\x89PNG\r\n\x1a\n";
    // PNG stores its numbers with the highest byte first: a length of 13 goes out as 00 00 00 0D.
    const auto be32 = [&out](std::uint32_t v) {
        for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>(v >> shift & 0xFF));
    };
    for (const auto& [type, data] : chunks) {
        be32(static_cast<std::uint32_t>(data.size()));
        // A chunk's checksum covers its type and data but not its length, so these two are joined
        // first.
        const std::string body = type + data;
        out += body;
        be32(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    }
    return out;
}
using engine::Sprite;
using engine::TextureCache;
using engine::Trace;

// Starts each test with an empty texture cache, an empty in-memory trace and a private folder
// holding one good and one broken picture. Failures are judged by the log lines in the trace,
// which are recorded although the log itself is quiet.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        engine::trace().openMemory();
        engine::trace().clear();
        engine::textures().removeAll();
        testimg::writeQuadrants(dir / "quad.png", 40, 20);
        std::ofstream(dir / "broken.png") << "not a PNG at all";
    }
    void TearDown() override {
        // A test may have lowered the cap on picture sides; 0 brings back the default.
        engine::Texture::setMaxSide(0);
        engine::textures().removeAll();
        engine::trace().close();
        engine::setLogQuiet(false);
    }
    // The log lines recorded since the test began.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const auto& ev : engine::trace().events("log")) lines.push_back(ev["msg"]);
        return lines;
    }

    // As a member it is built before SetUp writes into it, and its folder is deleted only after
    // TearDown has emptied the cache.
    testimg::ImageDir dir{"texture_test"};
};

TEST_F(TextureTest, CacheLoadsOnceAndReportsPixelSize) {
    auto a = engine::textures().get("quad.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size(), (Size{40, 20}));
    EXPECT_EQ(a->name(), "quad.png");
    // The same object, not an equal copy: the second request is answered from the cache.
    EXPECT_EQ(engine::textures().get("quad.png"), a);
    EXPECT_EQ(engine::textures().size(), 1u);
    EXPECT_TRUE(logLines().empty());
}

TEST_F(TextureTest, MissingOrUndecodableFileGivesNullAndOneLineNamingIt) {
    for (const char* name : {"nowhere.png", "broken.png"}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so that the count below covers this one request.
        engine::trace().clear();
        EXPECT_EQ(engine::textures().get(name), nullptr);
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
    }
    // Failed requests leave no entry behind, so a later request can look at the disk again.
    EXPECT_EQ(engine::textures().size(), 0u);
}

TEST_F(TextureTest, AFileThatAppearsLaterIsFound) {
    EXPECT_EQ(engine::textures().get("later.png"), nullptr);
    testimg::writeQuadrants(dir / "later.png", 4, 4);
    EXPECT_NE(engine::textures().get("later.png"), nullptr);
}

TEST_F(TextureTest, RemoveAllDropsOnlyTheCachesReferences) {
    auto held = engine::textures().get("quad.png");
    // A weak reference does not keep the texture alive, so it shows whether the cache was the last
    // owner.
    std::weak_ptr<engine::Texture> unheld;
    testimg::writeQuadrants(dir / "other.png", 2, 2);
    unheld = engine::textures().get("other.png");
    ASSERT_FALSE(unheld.expired());

    engine::textures().removeAll();
    EXPECT_EQ(engine::textures().size(), 0u);
    EXPECT_TRUE(unheld.expired());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->size(), (Size{40, 20}));
    // The held texture is still alive, so a new object cannot have the same address and the
    // comparison is reliable.
    EXPECT_NE(engine::textures().get("quad.png"), held);  // loaded afresh
}

TEST_F(TextureTest, SpriteTakesTheImageSizeAndCentreAnchor) {
    auto sprite = std::make_unique<Sprite>("quad.png");
    EXPECT_EQ(sprite->contentSize(), (Size{40, 20}));
    EXPECT_EQ(sprite->anchor(), (engine::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(sprite->imageName(), "quad.png");

    testimg::writeQuadrants(dir / "small.png", 6, 8);
    sprite->setImage("small.png");
    EXPECT_EQ(sprite->contentSize(), (Size{6, 8}));
}

TEST_F(TextureTest, SpriteWithMissingImageLogsOnceAndDrawsNothing) {
    auto renderer = engine::SdlRenderer::offscreen();
    ASSERT_NE(renderer, nullptr);
    auto scene = std::make_unique<engine::Node>();
    auto* sprite = scene->addChild(std::make_unique<Sprite>("gone.png"));
    sprite->setPosition({480, 320});
    sprite->setScale(50);

    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("gone.png"), std::string::npos);
    EXPECT_EQ(sprite->contentSize(), (Size{0, 0}));
    EXPECT_EQ(sprite->texture(), nullptr);

    renderer->beginFrame();
    engine::drawTree(*renderer, *scene);
    const engine::Surface frame = renderer->readPixels();
    renderer->endFrame();
    ASSERT_EQ(frame.width(), 960);
    for (int y = 0; y < frame.height(); y += 8)
        for (int x = 0; x < frame.width(); x += 8) ASSERT_EQ(frame.pixel(x, y), testimg::kBlack);
    EXPECT_EQ(logLines().size(), 1u);  // drawing adds no further lines
}

TEST_F(TextureTest, PixelsAreDecodedOnlyForAFrameThatShowsThemOrAReader) {
    auto scene = std::make_unique<engine::Node>();
    auto* shown = scene->addChild(std::make_unique<Sprite>("quad.png"));
    shown->placeAt({480, 320});
    testimg::writeQuadrants(dir / "hidden.png", 30, 30);
    testimg::writeQuadrants(dir / "read.png", 8, 6);
    scene->addChild(std::make_unique<Sprite>("hidden.png"))->setVisible(false);
    auto read = engine::textures().get("read.png");

    // Loaded: sizes known from the files' headers, no pixels yet.
    EXPECT_EQ(shown->contentSize(), (Size{40, 20}));
    EXPECT_EQ(engine::textures().size(), 3u);
    EXPECT_EQ(engine::textures().pixelBytes(), 0u);

    auto renderer = engine::SdlRenderer::offscreen();
    ASSERT_NE(renderer, nullptr);
    renderer->beginFrame();
    engine::drawTree(*renderer, *scene);
    const engine::Surface frame = renderer->readPixels();
    renderer->endFrame();
    EXPECT_TRUE(shown->texture()->hasPixels());
    EXPECT_FALSE(engine::textures().get("hidden.png")->hasPixels());
    // Held once: the renderer's copy, the decoded surface dropped once it was uploaded.
    EXPECT_EQ(shown->texture()->pixelBytes(), 40u * 20 * 4);
    EXPECT_EQ(engine::textures().pixelBytes(), 40u * 20 * 4);
    // The picture drawn is the file's: red top left, white bottom right (rows from the top).
    EXPECT_EQ(frame.pixel(470, 315), testimg::kRed);
    EXPECT_EQ(frame.pixel(490, 325), testimg::kWhite);
    // A renderer made later gets the pixels decoded again from the file's bytes.
    renderer.reset();  // takes its copies with it
    auto again = engine::SdlRenderer::offscreen();
    ASSERT_NE(again, nullptr);
    again->beginFrame();
    engine::drawTree(*again, *scene);
    const engine::Surface second = again->readPixels();
    again->endFrame();
    EXPECT_EQ(second.pixel(470, 315), testimg::kRed);
    EXPECT_EQ(second.pixel(490, 325), testimg::kWhite);

    // Code that reads the pixels gets them decoded, in the one layout of every texture.
    SDL_Surface* pixels = read->surface();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->format->format, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(static_cast<Uint32*>(pixels->pixels)[0], 0xFFFF0000u);  // red, opaque
    EXPECT_TRUE(logLines().empty());
}

TEST_F(TextureTest, ADamagedPngIsLoggedAtLoadAndOneThatOnlyDecodesBadlyAtItsFirstDraw) {
    const std::string good = readBytes(dir / "quad.png");
    std::string flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x40);
    writeBytes(dir / "cut.png", good.substr(0, good.size() / 2));
    writeBytes(dir / "flipped.png", flipped);
    writeBytes(dir / "endless.png", good.substr(0, good.size() - 12));  // no end chunk
    const std::string header = good.substr(16, 13);                     // IHDR's data
    writeBytes(dir / "nodata.png", pngOf({{"IHDR", header}, {"IEND", ""}}));
    for (const char* name : {"cut.png", "flipped.png", "endless.png", "nodata.png"}) {
        SCOPED_TRACE(name);
        engine::trace().clear();
        EXPECT_EQ(engine::textures().get(name), nullptr);
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
    }

    // Checksums right, compressed data wrong: only decoding finds out, at the first draw, which
    // logs once and draws nothing.
    writeBytes(dir / "garbled.png",
               pngOf({{"IHDR", header}, {"IDAT", "not deflate data"}, {"IEND", ""}}));
    engine::trace().clear();
    auto scene = std::make_unique<engine::Node>();
    auto* sprite = scene->addChild(std::make_unique<Sprite>("garbled.png"));
    sprite->placeAt({480, 320});
    EXPECT_EQ(sprite->contentSize(), (Size{40, 20}));
    EXPECT_TRUE(logLines().empty());
    auto renderer = engine::SdlRenderer::offscreen();
    ASSERT_NE(renderer, nullptr);
    for (int i = 0; i < 2; ++i) {
        renderer->beginFrame();
        engine::drawTree(*renderer, *scene);
        const engine::Surface frame = renderer->readPixels();
        renderer->endFrame();
        EXPECT_EQ(frame.pixel(480, 320), testimg::kBlack);
    }
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("garbled.png"), std::string::npos) << lines[0];
    EXPECT_EQ(sprite->texture()->surface(), nullptr);
}

// A frame's pictures are decoded side by side before it is drawn: the same frame, log lines and
// decoded total as drawing without that (each picture decoded by its own draw, one by one), with
// repeats, a picture that only decodes badly, and a budget that refuses some of them.
TEST_F(TextureTest, AFramesPicturesDecodedTogetherDrawAsOneByOne) {
    const std::string header = readBytes(dir / "quad.png").substr(16, 13);
    writeBytes(dir / "garbled.png",
               pngOf({{"IHDR", header}, {"IDAT", "not deflate data"}, {"IEND", ""}}));
    for (int i = 0; i < 6; ++i) {
        testimg::writePng(dir / ("p" + std::to_string(i) + ".png"), 40 + 17 * i, 30 + 9 * i,
                          [i](int x, int y) {
                              return engine::Rgba{static_cast<std::uint8_t>(x * 5 + i * 40),
                                                  static_cast<std::uint8_t>(y * 7),
                                                  static_cast<std::uint8_t>(x ^ y),
                                                  static_cast<std::uint8_t>(128 + (x + y) % 128)};
                          });
    }
    // A palette picture: another kind of PNG, decoded the general way.
    {
        engine::SurfaceHandle indexed{
            SDL_CreateRGBSurfaceWithFormat(0, 33, 21, 8, SDL_PIXELFORMAT_INDEX8)};
        ASSERT_NE(indexed, nullptr);
        const SDL_Color colours[] = {{250, 10, 10, 255}, {10, 250, 10, 255}, {10, 10, 250, 255}};
        SDL_SetPaletteColors(indexed->format->palette, colours, 0, 3);
        for (int y = 0; y < indexed->h; ++y)
            for (int x = 0; x < indexed->w; ++x)
                static_cast<Uint8*>(indexed->pixels)[y * indexed->pitch + x] =
                    static_cast<Uint8>((x + y) % 3);
        ASSERT_EQ(IMG_SavePNG(indexed.get(), (dir / "palette.png").c_str()), 0);
    }
    const char* names[] = {"p0.png", "p1.png", "garbled.png", "p2.png", "p1.png",
                           "p3.png", "p4.png", "palette.png", "p5.png", "quad.png"};
    struct Drawn {
        engine::Surface frame;
        std::vector<std::string> log;
        std::size_t decoded = 0;
    };
    const auto draw = [&](bool together) {
        engine::textures().removeAll();
        engine::trace().clear();
        auto scene = std::make_unique<engine::Node>();
        float x = 60;
        for (const char* name : names) {
            scene->addChild(std::make_unique<Sprite>(name))->placeAt({x, 200 + x / 4});
            x += 95;
        }
        auto renderer = engine::SdlRenderer::offscreen();
        EXPECT_NE(renderer, nullptr);
        Drawn out;
        if (!renderer) return out;
        renderer->beginFrame();
        if (together) {
            engine::drawTree(*renderer, *scene);
        } else {
            std::vector<engine::DrawItem> items;
            engine::collectDrawList(*scene, items);
            for (const auto& item : items) item.node->draw(*renderer, item.world, item.opacity);
        }
        out.frame = renderer->readPixels();
        renderer->endFrame();
        out.log = logLines();
        out.decoded = engine::textures().pixelBytes();
        return out;
    };
    const auto quadBytes = std::size_t{40} * 20 * 4;
    for (const std::size_t budget : {std::size_t{0}, 6 * quadBytes}) {
        SCOPED_TRACE(budget);
        engine::Texture::setDecodedBudget(budget);
        const Drawn together = draw(true), alone = draw(false);
        ASSERT_FALSE(alone.frame.empty());
        ASSERT_EQ(together.frame.width(), alone.frame.width());
        EXPECT_TRUE(std::equal(together.frame.data(),
                               together.frame.data() + together.frame.pitch() * 640,
                               alone.frame.data()));
        EXPECT_EQ(together.log, alone.log);
        EXPECT_EQ(together.decoded, alone.decoded);
        // The garbled picture is named once; a small budget refuses some pictures by name.
        EXPECT_NE(together.log.at(0).find("garbled.png"), std::string::npos) << together.log[0];
        EXPECT_EQ(together.log.size() > 1, budget != 0);
    }
    engine::Texture::setDecodedBudget(0);
    // Got ready before the draws: every picture that decodes holds its pixels.
    engine::textures().removeAll();
    std::vector<std::shared_ptr<engine::Texture>> held;
    std::vector<const engine::Texture*> pictures;
    for (const char* name : names)
        pictures.push_back(held.emplace_back(engine::textures().get(name)).get());
    auto renderer = engine::SdlRenderer::offscreen();
    ASSERT_NE(renderer, nullptr);
    renderer->preparePictures(pictures);
    for (const auto& t : held) EXPECT_EQ(t->hasPixels(), t->name() != "garbled.png") << t->name();
}

// The decoded pictures alive together keep to a budget: one that would go past it is not decoded
// (one line naming it) and draws nothing; pictures that go free make room for later ones.
TEST_F(TextureTest, DecodedPicturesKeepToTheirBudget) {
    const std::size_t quad = 40 * 20 * 4;
    engine::Texture::setDecodedBudget(2 * quad + quad / 2);
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
        std::filesystem::copy_file(dir / "quad.png", dir / name);
    }
    auto a = engine::textures().get("a.png");
    auto b = engine::textures().get("b.png");
    auto c = engine::textures().get("c.png");
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a->surface(), nullptr);
    EXPECT_NE(b->surface(), nullptr);
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(c->surface(), nullptr);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("c.png"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("budget"), std::string::npos) << lines[0];

    a.reset();
    engine::textures().removeAll();
    auto d = engine::textures().get("d.png");
    ASSERT_TRUE(d);
    EXPECT_NE(d->surface(), nullptr);
    engine::Texture::setDecodedBudget(0);
}

TEST_F(TextureTest, PicturesLargerThanTheRendererTakesAreRefusedBeforeDecoding) {
    // A 31 kB PNG of 16000 x 16000 pixels: decoded it would take 1 GB, twice over while converted.
    std::filesystem::copy_file(std::string(MINIMART_TEST_DATA) + "/textures/huge.png",
                               dir / "huge.png");
    // Only the header, stating the same size: refused for its size, not as undecodable.
    {
        std::ifstream in(dir / "huge.png", std::ios::binary);
        // The signature's 8 bytes and the whole header chunk's 25: length 4, type 4, data 13,
        // checksum 4.
        std::string head(33, '\0');
        in.read(head.data(), 33);
        std::ofstream(dir / "claims.png", std::ios::binary) << head;
    }
    // A JPEG of 40 x 20 (the promotion pictures' format), one that only claims a huge size, and a
    // GIMP picture whose 27-byte header claims 2097152 pixels a side: SDL_image's reader would
    // allocate 16 TB for it at once.
    {
        engine::SurfaceHandle pixels{
            SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGB888)};
        ASSERT_EQ(IMG_SaveJPG(pixels.get(), (dir / "quad.jpg").c_str(), 90), 0) << IMG_GetError();
        // Start of image, an empty comment, then a frame header of 40000 rows of 65535 columns.
        std::ofstream(dir / "claims.jpg", std::ios::binary)
            << std::string("\xFF\xD8\xFF\xFE\0\x02\xFF\xC0\0\x11\x08\x9C\x40\xFF\xFF\x03", 16);
        // The length is given explicitly here and for the JPEG above, as their zero bytes would
        // otherwise end the string early.
        std::ofstream(dir / "claims.xcf", std::ios::binary)
            << std::string("gimp xcf file\0\0\x20\0\0\0\x20\0\0\0\0\0\0\0", 27);
    }
    struct Case {
        const char* file;
        int maxSide;  // 0: the default
        bool loads;
        const char* logged;  // part of the one log line, or "" for none
    };
    // The cap is inclusive and applies to the longer side: the 40 x 20 pictures fail at 39 and
    // load at 40. The log gives width before height, so claims.jpg reads 65535 x 40000 although
    // its header stores the rows first. The last file is refused for its kind, not its size.
    const Case cases[] = {
        {"huge.png", 0, false, "16000 x 16000"},
        {"claims.png", 0, false, "16000 x 16000"},
        {"quad.png", 39, false, "40 x 20"},
        {"quad.png", 40, true, ""},
        {"quad.jpg", 39, false, "40 x 20"},
        {"quad.jpg", 40, true, ""},
        {"claims.jpg", 0, false, "65535 x 40000"},
        {"claims.xcf", 0, false, "not a PNG or JPEG picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with a cap of " + std::to_string(c.maxSide));
        engine::Texture::setMaxSide(c.maxSide);
        // Without this, a picture loaded under one case's cap could be handed out from the cache
        // in the next.
        engine::textures().removeAll();
        engine::trace().clear();
        EXPECT_EQ(engine::textures().get(c.file) != nullptr, c.loads);
        const auto lines = logLines();
        if (*c.logged == '\0') {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.file), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
    // A sprite of a refused picture is there, empty, drawing nothing.
    engine::Texture::setMaxSide(0);
    auto sprite = std::make_unique<Sprite>("huge.png");
    EXPECT_EQ(sprite->texture(), nullptr);
    EXPECT_EQ(sprite->contentSize(), (Size{0, 0}));
}

}  // namespace
