// The fast decoder of the game's own PNGs against SDL_image: the same pixels for every picture in
// assets/, and the general way left to every other kind of file.
#include "engine/render/png_decoder.h"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/platform/files.h"
#include "engine/render/sdl_handles.h"

namespace {

namespace fs = std::filesystem;

// SDL_image's pixels in the textures' layout.
engine::SurfaceHandle reference(const std::string& bytes) {
    // The stream points into `bytes` without copying, so the string has to outlive the load. The
    // final 1 makes IMG_Load_RW close the stream itself, on failure too.
    engine::SurfaceHandle loaded{
        IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1)};
    if (!loaded) return nullptr;
    return engine::SurfaceHandle{
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0)};
}

// Rows are compared one at a time over w * 4 bytes, because a surface's pitch may include padding
// whose contents mean nothing. The 4 assumes 32-bit pixels, which the format check secures as long
// as one side comes from reference().
bool samePixels(const SDL_Surface& a, const SDL_Surface& b) {
    if (a.w != b.w || a.h != b.h || a.format->format != b.format->format) return false;
    for (int y = 0; y < a.h; ++y) {
        if (std::memcmp(static_cast<const char*>(a.pixels) + y * a.pitch,
                        static_cast<const char*>(b.pixels) + y * b.pitch,
                        static_cast<std::size_t>(a.w) * 4) != 0) {
            return false;
        }
    }
    return true;
}

TEST(CommonPng, EveryPictureOfTheGameDecodesToSdlImagesPixels) {
    int decoded = 0;
    for (const auto& entry : fs::recursive_directory_iterator(MINIMART_ASSETS_DIR)) {
        if (entry.path().extension() != ".png") continue;
        const std::string bytes = engine::Files::readFile(entry.path().string()).value_or("");
        const engine::SurfaceHandle fast = engine::decodeCommonPng(bytes);
        const engine::SurfaceHandle slow = reference(bytes);
        ASSERT_NE(slow, nullptr) << entry.path();
        // A single picture may be declined; the count after the loop keeps a decoder that declines
        // everything from passing.
        if (!fast) continue;
        ++decoded;
        EXPECT_TRUE(samePixels(*fast, *slow)) << entry.path();
    }
    // RGB and RGBA files, every row filter among them: all of them are the fast decoder's kind.
    EXPECT_GT(decoded, 250);
}

TEST(CommonPng, OtherKindsAndDamagedDataAreLeftToTheGeneralWay) {
    // An RGBA picture as IMG_SavePNG writes it, taken; then variants of it that are not.
    engine::SurfaceHandle rgba{SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 32, SDL_PIXELFORMAT_RGBA32)};
    ASSERT_NE(rgba, nullptr);
    // The product wraps at 256, so channels and alpha vary: the first pixel is 0, 37, 74, 111 and
    // the second 148, 185, 222, 3.
    for (int i = 0; i < 7 * 5 * 4; ++i)
        static_cast<Uint8*>(rgba->pixels)[i] = static_cast<Uint8>(i * 37);
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path dir =
        fs::temp_directory_path() / ("png_decoder_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    ASSERT_EQ(IMG_SavePNG(rgba.get(), (dir / "rgba.png").c_str()), 0);
    engine::SurfaceHandle grey{SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 8, SDL_PIXELFORMAT_INDEX8)};
    ASSERT_NE(grey, nullptr);
    ASSERT_EQ(IMG_SavePNG(grey.get(), (dir / "palette.png").c_str()), 0);
    const std::string good = engine::Files::readFile((dir / "rgba.png").string()).value_or("");
    const std::string palette =
        engine::Files::readFile((dir / "palette.png").string()).value_or("");
    fs::remove_all(dir);
    ASSERT_FALSE(good.empty());
    const engine::SurfaceHandle taken = engine::decodeCommonPng(good);
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(samePixels(*taken, *reference(good)));

    std::string interlaced = good, sixteen = good, flipped = good;
    // The header's fields start at byte 16, after the 8-byte signature and the chunk's length and
    // type. Width and height fill 16 to 23, bit depth is byte 24 and the interlace method byte 28.
    interlaced[28] = 1;
    sixteen[24] = 16;
    // Counted from the end: 12 bytes of end chunk, 4 of the data chunk's CRC, then the last 4 of
    // the zlib stream, where this flips one bit.
    flipped[flipped.size() - 20] = static_cast<char>(flipped[flipped.size() - 20] ^ 0x10);
    const std::pair<const char*, std::string> cases[] = {
        {"a palette", palette},
        {"interlaced", interlaced},
        {"16 bits a channel", sixteen},
        {"compressed data changed (its checksum no longer holds)", flipped},
        {"cut short", good.substr(0, good.size() / 2)},
        {"no end chunk", good.substr(0, good.size() - 12)},
        {"not a PNG", "not a PNG at all, but longer than thirty-three bytes"},
        {"empty", ""},
    };
    // Null is the whole contract for a refusal, the empty string included.
    for (const auto& [what, bytes] : cases)
        EXPECT_EQ(engine::decodeCommonPng(bytes), nullptr) << what;
}

}  // namespace
