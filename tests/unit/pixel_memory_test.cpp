// Pixel memory: large blocks in mappings the kernel may back with 2 MiB pages, SDL's surfaces among
// them once the engine has asked for it, and every kind of block freed the way it was made.
#include "engine/render/pixel_memory.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/render/sdl_handles.h"
#include "engine/render/surface.h"

namespace {

using engine::kLargePixelBlock;

// Whether the kernel gives 2 MiB pages to memory that asks for them.
bool hugePagesOn() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[always]") != std::string::npos ||
           modes.find("[madvise]") != std::string::npos;
}

// The smaps entry "THPeligible" of the mapping that holds `address`: 1 when the kernel may back
// it with 2 MiB pages, -1 when not found.
int hugePageEligible(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream in("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(' ') > 8) {
            inside = at >= from && at < to;
        } else if (inside && line.rfind("THPeligible:", 0) == 0) {
            return std::stoi(line.substr(12));
        }
    }
    return -1;
}

TEST(PixelMemory, ALargeBlockHasAnAlignedMappingTheKernelMayBackWithHugePages) {
    if (!engine::mapsLargePixelBlocks()) GTEST_SKIP() << "this build keeps pixels on malloc";
    const std::size_t bytes = 960 * 640 * 4;
    auto* block = static_cast<std::uint8_t*>(engine::allocatePixels(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(engine::inMappedPixelBlock(block));
    EXPECT_TRUE(engine::inMappedPixelBlock(block + bytes - 1));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePixelBlock, 0u);
    std::memset(block, 7, bytes);
    EXPECT_EQ(block[bytes - 1], 7);
    if (hugePagesOn()) {
        EXPECT_EQ(hugePageEligible(block), 1);
    }
    engine::freePixels(block);
    EXPECT_FALSE(engine::inMappedPixelBlock(block));

    void* small = engine::allocatePixels(kLargePixelBlock - 1);  // no 2 MiB page fits: malloc's
    ASSERT_NE(small, nullptr);
    EXPECT_FALSE(engine::inMappedPixelBlock(small));
    engine::freePixels(small);

    const engine::Surface frame(960, 640);  // a frame read back is a large block too
    EXPECT_TRUE(engine::inMappedPixelBlock(frame.data()));
    EXPECT_EQ(frame.pixel(959, 639), engine::Rgba{});
}

// Blocks SDL made before and after: each freed the way it was made (a mistake here is a crash or,
// in the sanitizer build, a report), a large surface in a mapping, a large block zeroed by calloc
// and moved whole by realloc.
TEST(PixelMemory, SdlsSurfacesGoToPixelMemoryAndEveryBlockIsFreedAsItWasMade) {
    void* before = SDL_malloc(3 << 20);  // SDL's own, unless an earlier test asked already
    void* smallBefore = SDL_malloc(64);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(smallBefore, nullptr);
    engine::usePixelMemoryInSdl();
    engine::usePixelMemoryInSdl();  // again: nothing changes
    SDL_free(before);
    SDL_free(smallBefore);

    engine::SurfaceHandle surface{
        SDL_CreateRGBSurfaceWithFormat(0, 960, 640, 32, SDL_PIXELFORMAT_ARGB8888)};
    ASSERT_NE(surface, nullptr);
    if (engine::mapsLargePixelBlocks()) {
        EXPECT_TRUE(engine::inMappedPixelBlock(surface->pixels));
    }
    EXPECT_EQ(static_cast<const std::uint8_t*>(surface->pixels)[960 * 640 * 4 - 1], 0);
    surface.reset();

    auto* zeroed = static_cast<std::uint8_t*>(SDL_calloc(1024, 3 << 10));
    ASSERT_NE(zeroed, nullptr);
    bool allZero = true;
    for (std::size_t i = 0; i < (std::size_t{3} << 20); i += 4096) allZero = allZero && !zeroed[i];
    EXPECT_TRUE(allZero);
    for (std::size_t i = 0; i < (std::size_t{3} << 20); ++i)
        zeroed[i] = static_cast<std::uint8_t>(i);
    struct Size {
        const char* what;
        std::size_t bytes;
    };
    std::size_t held = std::size_t{3} << 20;
    for (const Size size : {Size{"larger", 5 << 20}, Size{"smaller, still large", 2 << 20},
                            Size{"small", 1000}, Size{"large again", 4 << 20}}) {
        SCOPED_TRACE(size.what);
        auto* moved = static_cast<std::uint8_t*>(SDL_realloc(zeroed, size.bytes));
        ASSERT_NE(moved, nullptr);
        const std::size_t kept = std::min(held, size.bytes);
        bool same = true;
        for (std::size_t i = 0; i < kept; ++i)
            same = same && moved[i] == static_cast<std::uint8_t>(i);
        EXPECT_TRUE(same) << "realloc lost the block's bytes";
        for (std::size_t i = kept; i < size.bytes; ++i) moved[i] = static_cast<std::uint8_t>(i);
        zeroed = moved;
        held = size.bytes;
    }
    SDL_free(zeroed);
}

}  // namespace
