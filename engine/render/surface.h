// Surface: a frame's pixels on the CPU side, 8-bit RGBA, rows from the top as in an image file.
//
//   engine::Surface frame = renderer.readPixels();          // 960 x 640
//   engine::Rgba p = frame.pixel(10, 20);                     // column 10, row 20 from the top
//   engine::savePng(frame, "/tmp/shot.png");                  // screen_capture.h
// A pixel outside the surface reads as transparent black. Plain value; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/pixel_memory.h"

namespace engine {

// One pixel, 0..255 per channel.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Rgba, Rgba) = default;
};

class Surface {
public:
    Surface() = default;
    // Width x height pixels, all transparent black.
    Surface(int width, int height)
        : width_(width), height_(height), bytes_(static_cast<std::size_t>(width) * height * 4) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return bytes_.empty(); }
    int pitch() const { return width_ * 4; }  // bytes a row
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }

    // Column x, row y counted from the top.
    Rgba pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
        const std::uint8_t* p = bytes_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t, PixelAllocator<std::uint8_t>> bytes_;  // a frame's are large
};

}  // namespace engine
