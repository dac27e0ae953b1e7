#include "engine/render/png_encoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace engine {

namespace {

struct Output {
    std::vector<std::uint8_t>* bytes;
    char error[200] = {};
};

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    out->bytes->insert(out->bytes->end(), data, data + size);
}

void flush(png_structp) {}

// libpng reports an error by long-jumping back to encodeRows's setjmp; the message is kept first.
[[noreturn]] void fail(png_structp png, png_const_charp message) {
    auto* out = static_cast<Output*>(png_get_error_ptr(png));
    std::strncpy(out->error, message, sizeof out->error - 1);
    png_longjmp(png, 1);
}

void warn(png_structp, png_const_charp) {}

bool opaque(const Surface& frame) {
    const std::uint8_t* p = frame.data();
    const std::size_t size = static_cast<std::size_t>(frame.pitch()) * frame.height();
    for (std::size_t i = 3; i < size; i += 4)
        if (p[i] != 255) return false;
    return true;
}

// Only plain values live in this function's frame, as the long jump of an error skips
// destructors.
bool encodeRows(const Surface& frame, bool rgb, Output* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, out, &fail, &warn);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, &append, &flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width()),
                 static_cast<png_uint_32>(frame.height()), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    if (rgb) png_set_filler(png, 0, PNG_FILLER_AFTER);  // the alpha byte of each pixel is dropped
    for (int y = 0; y < frame.height(); ++y) {
        png_write_row(png, frame.data() + static_cast<std::size_t>(y) * frame.pitch());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool encodePng(const Surface& frame, std::vector<std::uint8_t>& png, std::string* why) {
    png.clear();
    if (frame.empty()) {
        if (why) *why = "no frame";
        return false;
    }
    // Most frames compress to a tenth of their pixels or less.
    png.reserve(static_cast<std::size_t>(frame.pitch()) * frame.height() / 8);
    Output out{&png};
    if (!encodeRows(frame, opaque(frame), &out)) {
        if (why) *why = out.error[0] ? out.error : "libpng cannot encode";
        png.clear();
        return false;
    }
    return true;
}

}  // namespace engine
