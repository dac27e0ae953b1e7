// Letterbox: where the design area shows on an output of another shape. The picture keeps its
// shape: as large as fits, centred, with bars beside it (a wide output) or above and below it (a
// tall one). The renderer draws into this rectangle and the desktop maps clicks and touches back
// through it, so both agree to the pixel.
//
//   const engine::Rect shown = engine::letterbox({1001, 517}, {960, 640});   // bars left and right
//   engine::Vec2 design = engine::outputToDesign({500, 250}, {1001, 517}, {960, 640});
//
// Output coordinates are pixels with the origin at the top-left, y down; design coordinates have
// the origin at the bottom-left, y up. An output or design of no size gives an empty rectangle
// and the point (0, 0). Pure functions, any thread.
#pragma once

#include <algorithm>

#include "engine/core/geometry.h"

namespace engine {

// The rectangle of the output (origin: its top-left corner, in pixels) that shows the design area.
inline Rect letterbox(Size output, Size design) {
    if (output.width <= 0 || output.height <= 0 || design.width <= 0 || design.height <= 0) {
        return {};
    }
    const float scale = std::min(output.width / design.width, output.height / design.height);
    const Size shown{design.width * scale, design.height * scale};
    return {{(output.width - shown.width) / 2, (output.height - shown.height) / 2}, shown};
}

// An output pixel to design units through the letterbox; a point in a bar lies outside 0..design.
inline Vec2 outputToDesign(Vec2 pixel, Size output, Size design) {
    const Rect shown = letterbox(output, design);
    if (shown.size.width <= 0 || shown.size.height <= 0) return {0, 0};
    const float scale = shown.size.width / design.width;
    return {(pixel.x - shown.origin.x) / scale, design.height - (pixel.y - shown.origin.y) / scale};
}

}  // namespace engine
