// PNG encoding of a frame, fast enough to leave a frame's budget alone: zlib's fastest level
// and no row filters (on the game's flat art that is about as small as the default level with
// every filter, at a sixth of the time), and three channels when every pixel is opaque, as a
// rendered frame always is. The file decodes to the frame's pixels exactly.
//
//   std::vector<std::uint8_t> png;
//   std::string why;
//   if (!engine::encodePng(frame, png, &why)) log("cannot encode: %s", why.c_str());
// Any thread; nothing is logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/surface.h"

namespace engine {

// `frame` as a PNG file's bytes in `png`; false (the reason in `*why`) for an empty frame or
// when libpng fails.
bool encodePng(const Surface& frame, std::vector<std::uint8_t>& png, std::string* why);

}  // namespace engine
