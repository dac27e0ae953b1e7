/*
 * Decodes the plain kinds of PNG, 8-bit RGB or RGBA without interlacing, into 32-bit ARGB pixels,
 * and declines the others. decodeCommonPng sizes a surface from the header and has
 * decodeCommonPngInto fill it. That one checks the header, gathers the compressed data from the
 * chunks, inflates it into a scratch mapping, then undoes the filter of one row after another and
 * packs its pixels. Rows must go top to bottom, since a filter may refer to the restored row
 * above.
 */
#include "engine/render/png_decoder.h"

#include <libdeflate.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/picture_header.h"

namespace engine {

namespace {

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

// Memory mapped for one picture's rows, unmapped when done.
class Scratch {
public:
    explicit Scratch(std::size_t bytes) : bytes_(bytes) {
        void* p =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // A failed mapping is kept as null, which the user of get() has to check.
        data_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
    }
    ~Scratch() {
        if (data_) ::munmap(data_, bytes_);
    }
    // A copy would unmap the same memory a second time.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    unsigned char* get() const { return data_; }

private:
    std::size_t bytes_;
    unsigned char* data_ = nullptr;
};

// Lets unique_ptr free the decompressor on whichever return is taken.
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Chunks that change nothing of the pixels as SDL_image reads them.
bool harmless(std::string_view type) {
    // A type missing from this list makes the decoder decline the picture, so add only chunks
    // whose content may be ignored.
    for (std::string_view known :
         {"gAMA", "sRGB", "iCCP", "cHRM", "pHYs", "tEXt", "zTXt", "iTXt", "tIME", "bKGD", "sBIT"}) {
        if (type == known) return true;
    }
    return false;
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c, ties going to
// a, then b. For 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and the result is
// 20. The estimate can leave the byte range, so it is held in an int.
unsigned char paeth(unsigned char a, unsigned char b, unsigned char c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes the row filter of `row` (n bytes, `bpp` a pixel) against the row above, `up` (zeros
// for the first row). False for an unknown filter.
bool unfilter(unsigned filter, unsigned char* row, const unsigned char* up, std::size_t n,
              std::size_t bpp) {
    // Work is in place from left to right, so row[i - bpp] is already restored when it is added.
    // Sums wrap modulo 256, as the filters require.
    switch (filter) {
        case 0:
            return true;
        case 1:
            // The first pixel has no left neighbour, which counts as zero, so it stays as stored.
            for (std::size_t i = bpp; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + up[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < bpp; ++i)
                row[i] = static_cast<unsigned char>(row[i] + (up[i] >> 1));
            // The sum is an int, so its ninth bit survives until the shift: 200 and 100 average to
            // 150.
            for (std::size_t i = bpp; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + ((row[i - bpp] + up[i]) >> 1));
            return true;
        case 4:
            // With left and upper left both zero, paeth would return the byte above, so it is
            // added directly.
            for (std::size_t i = 0; i < bpp; ++i)
                row[i] = static_cast<unsigned char>(row[i] + up[i]);
            for (std::size_t i = bpp; i < n; ++i)
                row[i] =
                    static_cast<unsigned char>(row[i] + paeth(row[i - bpp], up[i], up[i - bpp]));
            return true;
        default:
            return false;
    }
}

}  // namespace

// The caller provides height rows, pitch bytes apart, with room for width 32-bit pixels in each.
// On false the upper rows may already be written, because a bad filter number is only noticed when
// its row is reached.
bool decodeCommonPngInto(std::string_view bytes, void* pixels, int pitch) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The signature and IHDR first, then the chunks up to IEND.
    if (bytes.size() < 33 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0 ||
        be32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) {
        return false;
    }
    const std::uint32_t width = be32(data + 16), height = be32(data + 20);
    const unsigned depth = data[24], colour = data[25], interlace = data[28];
    if (depth != 8 || (colour != 2 && colour != 6) || data[26] != 0 || data[27] != 0 ||
        interlace != 0 || width == 0 || height == 0 || width > (1u << 16) || height > (1u << 16)) {
        return false;
    }
    // The picture's data, one chunk of it read where it lies, several joined.
    std::string_view compressed;
    std::vector<unsigned char> joined;
    int parts = 0;
    bool ended = false;
    // The first chunk after IHDR starts at 33: 8 bytes of signature, then 4 + 4 + 13 + 4 of IHDR.
    for (std::size_t at = 33; !ended;) {
        if (bytes.size() - at < 12) return false;
        const std::uint32_t length = be32(data + at);
        // Twelve bytes are length, type and checksum. This test keeps the next position within the
        // data, so the subtractions cannot wrap.
        if (length > bytes.size() - at - 12) return false;
        const std::string_view type(bytes.data() + at + 4, 4);
        if (type == "IDAT") {
            // The first part is only a view until a second arrives; it must be copied before the
            // next line replaces the view.
            if (++parts == 2) joined.assign(compressed.begin(), compressed.end());
            compressed = bytes.substr(at + 8, length);
            if (parts >= 2) joined.insert(joined.end(), compressed.begin(), compressed.end());
        } else if (type == "IEND") {
            ended = true;
        } else if (!harmless(type)) {
            return false;  // PLTE, tRNS and the rest: the general way
        }
        at += 12 + length;
    }
    const std::size_t bpp = colour == 6 ? 4 : 3;
    // Each inflated row is led by its filter number: three RGB pixels take 9 bytes, with a stride
    // of 10.
    const std::size_t rowBytes = width * bpp, stride = rowBytes + 1;
    if (parts >= 2) compressed = {reinterpret_cast<const char*>(joined.data()), joined.size()};
    // Straight from the system and back to it: the allocator of a worker thread, which goes
    // when the frame's pictures are decoded, would keep it for good. Written whole or failed.
    const Scratch raw(stride * height);
    if (!raw.get()) return false;
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(
        libdeflate_alloc_decompressor());
    if (!inflater) return false;
    std::size_t got = 0;
    // Too much data for the buffer is an error from libdeflate, but too little still succeeds when
    // the count is asked for, so the count is compared as well.
    if (libdeflate_zlib_decompress(inflater.get(), compressed.data(), compressed.size(), raw.get(),
                                   stride * height, &got) != LIBDEFLATE_SUCCESS ||
        got != stride * height) {
        return false;
    }
    const std::vector<unsigned char> zeros(rowBytes, 0);
    const unsigned char* up = zeros.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* row = raw.get() + y * stride;
        if (!unfilter(row[0], row + 1, up, rowBytes, bpp)) return false;
        const unsigned char* in = row + 1;
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(pixels) +
                                                     static_cast<std::size_t>(y) * pitch);
        if (bpp == 4) {
            for (std::uint32_t x = 0; x < width; ++x, in += 4) {
                // Red 0x11, green 0x22, blue 0x33 and alpha 0x80 become 0x80112233.
                out[x] = std::uint32_t{in[3]} << 24 | std::uint32_t{in[0]} << 16 |
                         std::uint32_t{in[1]} << 8 | in[2];
            }
        } else {
            for (std::uint32_t x = 0; x < width; ++x, in += 3) {
                out[x] =
                    0xFF000000u | std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
            }
        }
        // The next row needs these restored bytes in file order, not the packed pixels.
        up = row + 1;
    }
    return true;
}

SurfaceHandle decodeCommonPng(std::string_view bytes) {
    const std::optional<PixelSize> size = pngHeaderSize(bytes);
    // Bounding the sides before the surface is made keeps a false header from claiming a huge one,
    // and the casts to int in range.
    if (!size || size->width == 0 || size->height == 0 || size->width > (1u << 16) ||
        size->height > (1u << 16)) {
        return nullptr;
    }
    SurfaceHandle surface{SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(size->width),
                                                         static_cast<int>(size->height), 32,
                                                         SDL_PIXELFORMAT_ARGB8888)};
    // Both functions take the size from offsets 16 and 20, so the surface has the dimensions the
    // decoder writes.
    if (!surface || !decodeCommonPngInto(bytes, surface->pixels, surface->pitch)) return nullptr;
    return surface;
}

}  // namespace engine
