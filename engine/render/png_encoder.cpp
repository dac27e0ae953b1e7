#include "engine/render/png_encoder.h"

#include <zlib.h>

#ifndef __EMSCRIPTEN__
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cstddef>
#include <span>

#include "engine/core/in_order.h"

namespace engine {

namespace {

// libpng's size of an IDAT chunk: the single stream is cut where libpng cuts it.
constexpr std::size_t kChunkData = 8192;
// The camera's stripes: as many as the threads runInOrder may use, and a fixed number, so that
// a frame's bytes do not depend on the machine.
constexpr int kStripes = 8;
// Rows packed and handed to zlib at a time: small enough to stay in the cache between the two.
constexpr int kRowsAtOnce = 16;

// libdeflate's checksums (several times faster than zlib's) where the build has it.
std::uint32_t adlerOf(std::uint32_t adler, const std::uint8_t* bytes, std::size_t size) {
#ifdef __EMSCRIPTEN__
    return static_cast<std::uint32_t>(adler32(adler, bytes, static_cast<uInt>(size)));
#else
    return libdeflate_adler32(adler, bytes, size);
#endif
}

std::uint32_t crcOf(const std::uint8_t* bytes, std::size_t size) {
#ifdef __EMSCRIPTEN__
    return static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(size)));
#else
    return libdeflate_crc32(0, bytes, size);
#endif
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    out.insert(out.end(), b, b + 4);
}

// A chunk: its length, type, data and the CRC-32 of type and data.
void putChunk(std::vector<std::uint8_t>& png, const char (&type)[5],
              std::span<const std::uint8_t> data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png, crcOf(png.data() + start, png.size() - start));
}

// Rows [first, last) as image data, each a filter byte (none) and its pixels, the alpha byte of
// each pixel dropped when `rgb`. Returns false, at once, when `rgb` and a pixel is not opaque.
bool packRows(const Surface& frame, bool rgb, int first, int last, std::uint8_t* out) {
    const std::size_t width = static_cast<std::size_t>(frame.width());
    for (int y = first; y < last; ++y) {
        const std::uint8_t* in = frame.data() + static_cast<std::size_t>(y) * frame.pitch();
        *out++ = 0;
        if (!rgb) {
            out = std::copy_n(in, width * 4, out);
            continue;
        }
        std::uint8_t alpha = 255;
        for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            alpha &= in[3];
        }
        if (alpha != 255) return false;
    }
    return true;
}

// A stripe of rows compressed on its own: raw deflate data (no zlib header), ended with a sync
// flush (an empty stored block: byte-aligned, not final) so that the next stripe's data can
// follow it, or finished when it is the last.
struct Stripe {
    std::vector<std::uint8_t> deflated;
    std::uint32_t adler = 1;  // of the stripe's rows
    std::size_t rawSize = 0;
    bool translucent = false;  // packed as RGB, a pixel was not opaque: nothing made
    bool ok = false;
};

Stripe compressStripe(const Surface& frame, bool rgb, int first, int last, bool final) {
    Stripe s;
    z_stream z{};
    // libpng's settings for unfiltered rows: fastest level, a 32 KiB window, default strategy.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return s;
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(frame.width()) * (rgb ? 3 : 4);
    std::vector<std::uint8_t> rows(rowBytes * kRowsAtOnce);
    std::uint8_t out[16384];
    const auto drain = [&] {
        s.deflated.insert(s.deflated.end(), out, out + (sizeof out - z.avail_out));
        z.next_out = out;
        z.avail_out = sizeof out;
    };
    z.next_out = out;
    z.avail_out = sizeof out;
    for (int y = first; y < last; y += kRowsAtOnce) {
        const int end = std::min(last, y + kRowsAtOnce);
        if (!packRows(frame, rgb, y, end, rows.data())) {
            s.translucent = true;
            deflateEnd(&z);
            return s;
        }
        const std::size_t size = rowBytes * static_cast<std::size_t>(end - y);
        s.adler = adlerOf(s.adler, rows.data(), size);
        s.rawSize += size;
        z.next_in = rows.data();
        z.avail_in = static_cast<uInt>(size);
        while (z.avail_in > 0) {
            if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR) {
                deflateEnd(&z);
                return s;
            }
            if (z.avail_out == 0) drain();
        }
    }
    // Finished or flushed once all of it fits in the room left.
    const int flush = final ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        const int result = deflate(&z, flush);
        if (result != Z_OK && result != Z_STREAM_END) break;  // no progress possible
        const bool whole = final ? result == Z_STREAM_END : z.avail_out > 0;
        drain();
        if (whole) {
            s.ok = true;
            break;
        }
    }
    deflateEnd(&z);
    return s;
}

// The zlib stream of the frame's rows, in at most `stripes` stripes (none of them empty)
// compressed side by side: its header
// (a 32 KiB window, the fastest level, as zlib writes it), the stripes' data in order, and the
// Adler-32 of all the rows, combined from the stripes'. Empty when compressing fails; `rgb` is
// set false when a pixel turns out not to be opaque.
std::vector<std::uint8_t> compressRows(const Surface& frame, int stripes, bool& rgb) {
    const int height = frame.height();
    const int rowsEach = (height + stripes - 1) / stripes;
    const int count = (height + rowsEach - 1) / rowsEach;
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    std::uint32_t adler = 1;
    bool ok = true, translucent = false;
    std::vector<Stripe> done(static_cast<std::size_t>(count));
    runInOrder(
        done.size(),
        [&](std::size_t i) {
            const int first = static_cast<int>(i) * rowsEach;
            const int last = std::min(height, first + rowsEach);
            done[i] = compressStripe(frame, rgb, first, last, i + 1 == done.size());
        },
        [&](std::size_t i) {
            Stripe& s = done[i];
            translucent = translucent || s.translucent;
            ok = ok && s.ok;
            if (ok) {
                zlib.insert(zlib.end(), s.deflated.begin(), s.deflated.end());
                adler = i == 0 ? s.adler
                               : static_cast<std::uint32_t>(adler32_combine(
                                     adler, s.adler, static_cast<z_off_t>(s.rawSize)));
            }
            s = {};  // its memory back while the others finish
        });
    if (translucent) {
        rgb = false;
        return compressRows(frame, stripes, rgb);
    }
    if (!ok) return {};
    put32(zlib, adler);
    return zlib;
}

}  // namespace

bool encodePng(const Surface& frame, std::vector<std::uint8_t>& png, std::string* why,
               PngStream stream) {
    png.clear();
    if (frame.empty()) {
        if (why) *why = "no frame";
        return false;
    }
    // Three channels unless a pixel is not opaque (a rendered frame always is).
    bool rgb = true;
    const int stripes = stream == PngStream::Striped ? std::min(kStripes, frame.height()) : 1;
    const std::vector<std::uint8_t> zlib = compressRows(frame, stripes, rgb);
    if (zlib.empty()) {
        if (why) *why = "zlib cannot compress the picture";
        return false;
    }
    png.reserve(zlib.size() + zlib.size() / kChunkData * 12 + 64);
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.insert(png.end(), kSignature, kSignature + 8);
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(frame.width()));
    put32(header, static_cast<std::uint32_t>(frame.height()));
    // 8 bits a channel, RGB (2) or RGBA (6); deflate, the standard filters, not interlaced.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(rgb ? 2 : 6), 0, 0, 0});
    putChunk(png, "IHDR", header);
    for (std::size_t at = 0; at < zlib.size(); at += kChunkData) {
        putChunk(png, "IDAT", std::span(zlib).subspan(at, std::min(kChunkData, zlib.size() - at)));
    }
    putChunk(png, "IEND", {});
    return true;
}

}  // namespace engine
