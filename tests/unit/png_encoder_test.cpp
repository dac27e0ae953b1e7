// The PNG encoder: either way of compressing gives a file that decodes to the frame's pixels, its
// stream whole to the last checksum; the single stream gives the bytes libpng wrote before, which
// the comparisons of two builds' screenshots rely on.
#include "engine/render/png_encoder.h"

#include <gtest/gtest.h>

#include <SDL_image.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/sdl_handles.h"

namespace {

using engine::PngStream;
using engine::Surface;

// Flat bands with noise between them: long repeats for deflate to find, and bytes it cannot
// shrink (stored blocks). Opaque unless `translucentAt` is a pixel's index.
Surface bands(int width, int height, long translucentAt = -1) {
    Surface frame(width, height);
    std::uint32_t noise = 2027;
    for (long i = 0; i < static_cast<long>(width) * height; ++i) {
        std::uint8_t* p = frame.data() + i * 4;
        noise = noise * 1664525u + 1013904223u;
        const bool flat = (i / width / 5) % 3 != 0;
        p[0] = flat ? 200 : static_cast<std::uint8_t>(noise >> 24);
        p[1] = flat ? static_cast<std::uint8_t>(i / width) : static_cast<std::uint8_t>(noise >> 16);
        p[2] = flat ? 40 : static_cast<std::uint8_t>(noise >> 8);
        p[3] = i == translucentAt ? 128 : 255;
    }
    return frame;
}

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The file's image data, inflated by zlib, which checks the stream to its Adler-32; empty (with
// a failure) when it does not inflate to exactly `expected` bytes.
std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& png, std::size_t expected) {
    std::vector<std::uint8_t> stream;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(&png[at]);
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            stream.insert(stream.end(), &png[at + 8], &png[at + 8] + length);
        at += 12 + length;
    }
    std::vector<std::uint8_t> raw(expected + 1);
    uLongf size = raw.size();
    const int result = uncompress(raw.data(), &size, stream.data(), stream.size());
    EXPECT_EQ(result, Z_OK) << "the image data is not one whole zlib stream";
    EXPECT_EQ(size, expected);
    if (result != Z_OK || size != expected) return {};
    raw.resize(size);
    return raw;
}

// The frame written by libpng as the encoder did before it wrote files itself: zlib's fastest
// level, no row filters, three channels for an opaque frame.
std::vector<std::uint8_t> libpngBytes(const Surface& frame, bool rgb) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width()),
                 static_cast<png_uint_32>(frame.height()), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    if (rgb) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < frame.height(); ++y)
        png_write_row(png, frame.data() + static_cast<std::size_t>(y) * frame.pitch());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Shapes that cut into stripes unevenly (9 rows: stripes of two and a last of one), fewer rows
// than stripes, one pixel, and a translucent pixel in the last stripe only, found after the
// others were made as three channels.
TEST(PngEncoder, EitherStreamDecodesToTheFramesPixelsInThreeChannelsUnlessOneIsTranslucent) {
    struct Case {
        const char* name;
        int width, height;
        long translucentAt;
    };
    const Case cases[] = {
        {"screen", 960, 640, -1},
        {"uneven", 97, 9, -1},
        {"three rows", 50, 3, -1},
        {"one pixel", 1, 1, -1},
        {"translucent", 120, 90, 120 * 89 + 7},
    };
    for (const Case& c : cases) {
        for (const PngStream stream : {PngStream::Single, PngStream::Striped}) {
            SCOPED_TRACE(std::string(c.name) +
                         (stream == PngStream::Single ? ", single" : ", striped"));
            const Surface frame = bands(c.width, c.height, c.translucentAt);
            std::vector<std::uint8_t> png;
            std::string why;
            ASSERT_TRUE(engine::encodePng(frame, png, &why, stream)) << why;
            const bool rgb = c.translucentAt < 0;
            EXPECT_EQ(png[25], rgb ? 2 : 6) << "colour type";
            const std::size_t rowBytes = 1 + static_cast<std::size_t>(c.width) * (rgb ? 3 : 4);
            const std::vector<std::uint8_t> raw = inflated(png, rowBytes * c.height);
            ASSERT_FALSE(raw.empty());

            engine::SurfaceHandle loaded{
                IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1)};
            ASSERT_NE(loaded, nullptr) << IMG_GetError();
            engine::SurfaceHandle pixels{
                SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0)};
            ASSERT_NE(pixels, nullptr);
            ASSERT_EQ(pixels->w, c.width);
            ASSERT_EQ(pixels->h, c.height);
            bool same = true;
            for (int y = 0; same && y < c.height; ++y) {
                same = std::memcmp(static_cast<const std::uint8_t*>(pixels->pixels) +
                                       static_cast<std::size_t>(y) * pixels->pitch,
                                   frame.data() + static_cast<std::size_t>(y) * frame.pitch(),
                                   static_cast<std::size_t>(frame.pitch())) == 0;
            }
            EXPECT_TRUE(same) << "the PNG's pixels differ from the frame's";
        }
    }
}

TEST(PngEncoder, TheSingleStreamIsTheBytesLibpngWrote) {
    for (const bool rgb : {true, false}) {
        SCOPED_TRACE(rgb ? "opaque" : "translucent");
        const Surface frame = bands(960, 640, rgb ? -1 : 5000);
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(engine::encodePng(frame, png, nullptr, PngStream::Single));
        EXPECT_TRUE(png == libpngBytes(frame, rgb));
    }
}

}  // namespace
