// Renderer: draws the scene graph through SDL2's render API, into a window or an off-screen
// 960 x 640 target, and captures frames to PNG files.
//
//   auto r = engine::SdlRenderer::offscreen();   // sdl_renderer.h: the concrete renderer
//   r->beginFrame(); engine::drawTree(*r, *scene); r->fillScreen({0, 0, 0, fade}); r->endFrame();
//   Nodes draw themselves in Node::draw() by calling drawImage() / drawQuads().
// The tree is walked, in its drawing order, by graph/draw_list.h's drawTree(), which calls the
// nodes' draw(); the renderer knows nothing of nodes.
//
// Order: nodes are drawn in global z-order, then tree order (a node, then its children sorted by
// local z; children with negative z before their parent). Invisible nodes and their subtrees are
// skipped; opacity multiplies down the tree. Coordinates are design units (origin bottom-left),
// stretched to the output in x and y independently (exact fit). Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/geometry.h"

namespace engine {

class Surface;
class Texture;

enum class BlendMode { Normal, Additive };

struct Color {
    float r = 1, g = 1, b = 1, a = 1;  // 0..1
};

// A textured quad in local units; corners bottom-left, bottom-right, top-right, top-left.
struct Quad {
    Vec2 corners[4];
    Color color;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // ---- a frame, as the director draws it ----
    // Starts a frame: takes the output size and clears to black.
    virtual void beginFrame() = 0;
    // Covers the whole output with `color` blended by its alpha (the scene fade: black, alpha
    // 0..1).
    virtual void fillScreen(Color color) = 0;
    // The frame drawn so far, opaque, at the design size in pixels (960 x 640); empty if reading
    // fails (logged). Call it before endFrame(): a window's buffer is undefined after.
    virtual Surface readPixels() const = 0;
    // Shows the frame (a window) or finishes it (off-screen).
    virtual void endFrame() = 0;

    // Told before a frame's nodes draw the pictures they will draw (repeats and nulls allowed), so
    // that a renderer can get them ready together; drawing works without it.
    virtual void preparePictures(std::span<const Texture* const> pictures) { (void)pictures; }

    // ---- what nodes call from Node::draw() ----
    // Draws the part `src` of the texture (in texture pixels, origin top-left as in the image file)
    // over the rectangle `dest` in the node's local units, mapped by `world`, with opacity 0..1.
    virtual void drawImage(const Texture& texture, const Rect& src, const Rect& dest,
                           const Affine& world, float opacity,
                           BlendMode blend = BlendMode::Normal) = 0;
    // Draws the whole texture on every quad (particles), mapped by `world`.
    virtual void drawQuads(const Texture& texture, std::span<const Quad> quads, const Affine& world,
                           BlendMode blend) = 0;
};

}  // namespace engine
