// SdlRenderer: the Renderer on SDL2's render API, over a window or an off-screen target.
//
//   auto r = engine::SdlRenderer::offscreen();            // or forWindow(window)
//   r->beginFrame(); engine::drawTree(*r, *scene); r->fillScreen({0, 0, 0, fade});
//   engine::Surface shot = r->readPixels(); r->endFrame(); // read before endFrame()
//
// The design area (960 x 640 units, origin bottom-left, y up) is drawn as large as fits with its
// shape kept, centred, black bars beside or above it (letterbox.h), and nothing is drawn into the
// bars; with keepShape off it is stretched onto the whole output instead (exact fit). A window's
// current output size is taken at every beginFrame(), so resizing needs no call. Sprites go through
// SDL_RenderGeometry (two textured triangles, opacity as vertex alpha), so rotation and non-uniform
// scale are exact. The off-screen target is SDL's software renderer on a surface and needs no
// SDL_Init at all; it is slow for rotated or translucent sprites (~15 ms for 150 of them), so
// headless runs render only the frames they capture. Failure: the factories return null and log one
// line; a texture that cannot be uploaded is not drawn (logged once). Main thread only.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/sdl_handles.h"
#include "engine/render/surface.h"

#include <SDL_stdinc.h>

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;
struct SDL_Vertex;

namespace engine {

// How a renderer is made.
struct SdlRendererSettings {
    Size designSize{960, 640};  // the design units mapped onto the whole output
    bool vsync = true;          // window only: wait for the display at endFrame()
    bool smoothScaling = true;  // window only: linear filtering of scaled textures
    bool keepShape = true;      // bars beside or above the picture; false: stretched to the output
};

class SdlRenderer final : public Renderer {
public:
    // A renderer drawing into `window` (not owned; must outlive the renderer): hardware if
    // available, else SDL's software renderer. Null (logged) if neither can be made.
    static std::unique_ptr<SdlRenderer> forWindow(SDL_Window* window,
                                                  const SdlRendererSettings& settings = {});
    // A software renderer over an off-screen surface of width x height pixels (the capture size by
    // default). Null (logged) if the surface cannot be made.
    static std::unique_ptr<SdlRenderer> offscreen(int width = 960, int height = 640,
                                                  const SdlRendererSettings& settings = {});
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    SDL_Renderer* sdlRenderer() const {
        return renderer_.get();
    }                                              // for code drawing beside the graph
    bool isSoftware() const { return software_; }  // SDL's software rasteriser
    Size designSize() const { return settings_.designSize; }
    // Output size in pixels as of the last beginFrame().
    Size outputSize() const { return output_; }
    // Where the design area shows on the output (pixels, origin top-left) as of beginFrame().
    Rect shownRect() const { return shown_; }

    // Renderer: a frame
    void beginFrame() override;
    void fillScreen(Color color) override;
    void endFrame() override;
    // The frame without the bars, scaled to the design size.
    Surface readPixels() const override;
    // The frame at the output's own size (no scaling); empty if reading fails (logged).
    Surface readOutputPixels() const;

    // Renderer: the pictures not yet uploaded are decoded side by side (Texture::uploadAll).
    void preparePictures(std::span<const Texture* const> pictures) override;
    void drawImage(const Texture& texture, const Rect& src, const Rect& dest, const Affine& world,
                   float opacity, BlendMode blend = BlendMode::Normal) override;
    void drawQuads(const Texture& texture, std::span<const Quad> quads, const Affine& world,
                   BlendMode blend) override;

private:
    SdlRenderer(RendererHandle renderer, SurfaceHandle target, const SdlRendererSettings& settings);
    SDL_Texture* prepare(const Texture& texture, BlendMode blend);
    // Adds one quad (bottom-left, bottom-right, top-right, top-left) to the vertex buffers.
    void appendQuad(const SDL_Vertex (&v)[4]);
    // Software renderer only: an upright picture as a plain copy; false if it is turned.
    bool copyUpright(SDL_Texture* tex, const Rect& src, const SDL_Vertex (&v)[4], Uint8 alpha);
    // The pixels of `rect` (null: the whole output), opaque; empty if reading fails (logged).
    Surface readRect(const SDL_Rect* rect) const;

    SurfaceHandle target_;     // the off-screen surface; null for a window
    RendererHandle renderer_;  // declared after the surface it draws into, so it goes first
    SdlRendererSettings settings_;
    bool software_ = false;
    Size output_;
    Rect shown_;       // the letterbox
    Affine toOutput_;  // design units (y up) to output pixels (y down)
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
