// PNG encoding of a frame, fast enough to leave a frame's budget alone: zlib's fastest level
// and no row filters (on the game's flat art that is about as small as the default level with
// every filter, at a sixth of the time), and three channels when every pixel is opaque, as a
// rendered frame always is. The file decodes to the frame's pixels exactly, whichever way its
// data is compressed (PngStream).
//
//   std::vector<std::uint8_t> png;
//   std::string why;
//   if (!engine::encodePng(frame, png, &why)) log("cannot encode: %s", why.c_str());
//   engine::encodePng(frame, png, &why, engine::PngStream::Striped);   // the camera's way
// Any thread (Striped starts a few threads of its own for the call); nothing is logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/surface.h"

namespace engine {

// How the picture's data is compressed. Both decode to the same pixels; only the bytes differ.
enum class PngStream {
    // One zlib stream, the bytes libpng writes with the same settings: the screenshots, which
    // are compared byte for byte between two builds.
    Single,
    // The rows cut into a few stripes compressed side by side, each ended with a flush so that
    // they join into one stream: several times faster on as many cores, for a file a few hundred
    // bytes larger. The camera, whose picture the game waits for.
    Striped,
};

// `frame` as a PNG file's bytes in `png`; false (the reason in `*why`) for an empty frame or
// when compressing fails.
bool encodePng(const Surface& frame, std::vector<std::uint8_t>& png, std::string* why,
               PngStream stream = PngStream::Single);

}  // namespace engine
