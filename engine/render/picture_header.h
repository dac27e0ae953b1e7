// Picture headers: what a PNG or JPEG file says it is, read from its first bytes without decoding
// it, so that a picture too large to hold, or a file that is no picture at all, is refused before
// anything allocates what its header claims.
//
//   auto size = engine::pngHeaderSize(bytes);          // nullopt: not a PNG
//   std::string why = engine::pictureProblem(path, 8192);   // "" for a usable PNG or JPEG
//
// Pure functions of the bytes (pictureProblem reads the file); any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct PixelSize {
    std::uint32_t width, height;
};

// The size a PNG's header states (from its first 24 bytes), or nullopt when the bytes do not
// start like a PNG.
std::optional<PixelSize> pngHeaderSize(std::string_view bytes);

// The size a JPEG's frame header states, or nullopt when the bytes do not start like a JPEG or end
// before their frame header.
std::optional<PixelSize> jpegHeaderSize(std::string_view bytes);

// What keeps the file at `path` from being shown as a picture: not readable, neither a PNG nor a
// JPEG, no pixels, or more than `maxSide` pixels on a side. "" when nothing does.
std::string pictureProblem(const std::string& path, int maxSide);

}  // namespace engine
