#include "engine/render/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/letterbox.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

// A rectangle of output pixels (origin top-left), rounded to whole pixels.
SDL_Rect pixelRect(const Rect& r) {
    const int x = static_cast<int>(std::lround(r.origin.x));
    const int y = static_cast<int>(std::lround(r.origin.y));
    return {x, y, static_cast<int>(std::lround(r.origin.x + r.size.width)) - x,
            static_cast<int>(std::lround(r.origin.y + r.size.height)) - y};
}

Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

SDL_BlendMode sdlBlend(BlendMode blend) {
    return blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

SDL_Vertex vertex(const Affine& m, Vec2 p, float u, float v, SDL_Color color) {
    const Vec2 q = m.apply(p);
    return SDL_Vertex{{q.x, q.y}, color, {u, v}};
}

}  // namespace

SdlRenderer::SdlRenderer(RendererHandle renderer, SurfaceHandle target,
                         const SdlRendererSettings& settings)
    : target_(std::move(target)), renderer_(std::move(renderer)), settings_(settings) {
    SDL_RendererInfo info;
    const bool known = SDL_GetRendererInfo(renderer_.get(), &info) == 0;
    software_ = known && (info.flags & SDL_RENDERER_SOFTWARE);
    // Pictures beyond what this renderer can hold are refused when loaded, not at upload. The
    // software renderer reports no limit (0): the texture's default stays.
    if (known) {
        Texture::setMaxSide(std::min(info.max_texture_width, info.max_texture_height));
    }
}

SdlRenderer::~SdlRenderer() {
    // SDL destroys a renderer's textures with it; the Texture objects must not keep stale copies.
    // The renderer goes before the surface it draws into (members go in reverse order).
    Texture::releaseGpuCopies(renderer_.get());
}

std::unique_ptr<SdlRenderer> SdlRenderer::forWindow(SDL_Window* window,
                                                    const SdlRendererSettings& settings) {
    const Uint32 vsync = settings.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    RendererHandle r{SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync)};
    if (!r) r.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
    if (!r) {
        log("renderer: cannot create a renderer for the window (%s)", SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(r), nullptr, settings));
}

std::unique_ptr<SdlRenderer> SdlRenderer::offscreen(int width, int height,
                                                    const SdlRendererSettings& settings) {
    SurfaceHandle target{
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)};
    RendererHandle r{target ? SDL_CreateSoftwareRenderer(target.get()) : nullptr};
    if (!r) {
        log("renderer: cannot create an off-screen target of %d x %d (%s)", width, height,
            SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(r), std::move(target), settings));
}

void SdlRenderer::beginFrame() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_.get(), &w, &h) != 0 || w <= 0 || h <= 0) {
        w = static_cast<int>(settings_.designSize.width);
        h = static_cast<int>(settings_.designSize.height);
    }
    output_ = {static_cast<float>(w), static_cast<float>(h)};
    shown_ = settings_.keepShape ? letterbox(output_, settings_.designSize) : Rect{{0, 0}, output_};
    const float sx = shown_.size.width / settings_.designSize.width;
    const float sy = shown_.size.height / settings_.designSize.height;
    toOutput_ = Affine{sx, 0, 0, -sy, shown_.origin.x, shown_.origin.y + shown_.size.height};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
    SDL_RenderClear(renderer_.get());  // the bars too
    // Whatever lies outside the design area (a cover above it, particles) stays out of the bars.
    const SDL_Rect clip = pixelRect(shown_);
    SDL_RenderSetClipRect(renderer_.get(), &clip);
}

void SdlRenderer::fillScreen(Color color) {
    if (color.a <= 0) return;
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_.get(), channel(color.r), channel(color.g), channel(color.b),
                           channel(color.a));
    SDL_RenderFillRect(renderer_.get(), nullptr);
}

void SdlRenderer::endFrame() {
    if (target_) {
        // Nothing to show: just run what is queued so the surface holds the frame.
        SDL_RenderFlush(renderer_.get());
        return;
    }
    SDL_RenderPresent(renderer_.get());
}

Surface SdlRenderer::readOutputPixels() const {
    return readRect(nullptr);
}

Surface SdlRenderer::readRect(const SDL_Rect* rect) const {
    const int w = rect ? rect->w : static_cast<int>(output_.width);
    const int h = rect ? rect->h : static_cast<int>(output_.height);
    Surface frame(w, h);
    if (w <= 0 || h <= 0 ||
        SDL_RenderReadPixels(renderer_.get(), rect, SDL_PIXELFORMAT_RGBA32, frame.data(),
                             frame.pitch()) != 0) {
        log("renderer: cannot read the frame's pixels (%s)", SDL_GetError());
        return {};
    }
    // A screenshot is opaque, whatever the back buffer's alpha holds.
    for (int i = 3; i < w * h * 4; i += 4) frame.data()[i] = 255;
    return frame;
}

Surface SdlRenderer::readPixels() const {
    const SDL_Rect shown = pixelRect(shown_);  // the picture without the bars
    Surface frame = readRect(&shown);
    if (frame.empty()) return frame;
    const int w = frame.width(), h = frame.height();
    const int dw = static_cast<int>(settings_.designSize.width);
    const int dh = static_cast<int>(settings_.designSize.height);
    if (w == dw && h == dh) return frame;
    Surface scaled(dw, dh);
    const SurfaceHandle from{SDL_CreateRGBSurfaceWithFormatFrom(
        frame.data(), w, h, 32, frame.pitch(), SDL_PIXELFORMAT_RGBA32)};
    const SurfaceHandle to{SDL_CreateRGBSurfaceWithFormatFrom(
        scaled.data(), dw, dh, 32, scaled.pitch(), SDL_PIXELFORMAT_RGBA32)};
    bool ok = from && to;
    if (ok) {
        SDL_SetSurfaceBlendMode(from.get(), SDL_BLENDMODE_NONE);
        ok = SDL_BlitScaled(from.get(), nullptr, to.get(), nullptr) == 0;
    }
    if (!ok) log("renderer: cannot scale the frame to %d x %d (%s)", dw, dh, SDL_GetError());
    return ok ? scaled : Surface{};
}

SDL_Texture* SdlRenderer::prepare(const Texture& texture, BlendMode blend) {
    SDL_Texture* tex = texture.gpuTexture(renderer_.get());
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, sdlBlend(blend));
    // The software rasteriser samples nearest whatever is asked, but its plain stretch path would
    // take the much slower linear filter. Only a change is passed on: setting the mode flushes
    // SDL's batch of queued draws.
    if (!software_ && settings_.smoothScaling) {
        SDL_ScaleMode mode = SDL_ScaleModeNearest;
        SDL_GetTextureScaleMode(tex, &mode);
        if (mode != SDL_ScaleModeLinear) SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    return tex;
}

void SdlRenderer::preparePictures(std::span<const Texture* const> pictures) {
    Texture::uploadAll(pictures, renderer_.get());
}

void SdlRenderer::drawImage(const Texture& texture, const Rect& src, const Rect& dest,
                            const Affine& world, float opacity, BlendMode blend) {
    if (opacity <= 0 || dest.size.width == 0 || dest.size.height == 0) return;
    SDL_Texture* tex = prepare(texture, blend);
    if (!tex) return;
    const Size ts = texture.size();
    const float u0 = src.minX() / ts.width, u1 = src.maxX() / ts.width;
    // src counts rows from the top of the image, dest's y goes up: the top row is at maxY.
    const float vTop = src.minY() / ts.height, vBottom = src.maxY() / ts.height;
    const SDL_Color color{255, 255, 255, channel(opacity)};
    const Affine m = toOutput_ * world;
    const SDL_Vertex v[4] = {
        vertex(m, {dest.minX(), dest.minY()}, u0, vBottom, color),
        vertex(m, {dest.maxX(), dest.minY()}, u1, vBottom, color),
        vertex(m, {dest.maxX(), dest.maxY()}, u1, vTop, color),
        vertex(m, {dest.minX(), dest.maxY()}, u0, vTop, color),
    };
    if (software_ && copyUpright(tex, src, v, color.a)) return;
    vertices_.clear();
    indices_.clear();
    appendQuad(v);
    SDL_RenderGeometry(renderer_.get(), tex, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
}

bool SdlRenderer::copyUpright(SDL_Texture* tex, const Rect& src, const SDL_Vertex (&v)[4],
                              Uint8 alpha) {
    // SDL's software rasteriser maps large textured triangles wrongly (a full-screen picture comes
    // out squeezed, with a seam along the diagonal). Upright pictures, the common case, go through
    // its plain copy instead, which is exact and faster; turned ones stay on triangles.
    constexpr float kEps = 0.01f;
    const SDL_FPoint a = v[0].position, b = v[1].position, d = v[3].position;
    if (std::abs(b.y - a.y) > kEps || std::abs(d.x - a.x) > kEps) return false;
    const SDL_FRect dst{std::min(a.x, b.x), std::min(a.y, d.y), std::abs(b.x - a.x),
                        std::abs(d.y - a.y)};
    const SDL_Rect from{static_cast<int>(std::lround(src.minX())),
                        static_cast<int>(std::lround(src.minY())),
                        static_cast<int>(std::lround(src.size.width)),
                        static_cast<int>(std::lround(src.size.height))};
    if (from.w <= 0 || from.h <= 0) return true;  // nothing of the picture to show
    // v[0] is the picture's bottom-left corner: on screen (y down) it lies right of or above
    // the opposite corner only when the picture is mirrored.
    int flip = SDL_FLIP_NONE;
    if (b.x < a.x) flip |= SDL_FLIP_HORIZONTAL;
    if (d.y > a.y) flip |= SDL_FLIP_VERTICAL;
    SDL_SetTextureAlphaMod(tex, alpha);
    SDL_RenderCopyExF(renderer_.get(), tex, &from, &dst, 0, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
    SDL_SetTextureAlphaMod(tex, 255);
    return true;
}

void SdlRenderer::appendQuad(const SDL_Vertex (&v)[4]) {
    const int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), v, v + 4);
    // SDL's software renderer turns two triangles sharing a diagonal of an upright rectangle into
    // a plain copy between the diagonal's corners, which is wrong when the texture's x runs along
    // the screen's y (a quarter turn): it shows the picture flipped instead. Triangles that share
    // no vertex are drawn as triangles.
    const float ux = v[1].position.x - v[0].position.x, uy = v[1].position.y - v[0].position.y;
    if (software_ && std::abs(ux) < std::abs(uy)) {
        vertices_.push_back(v[0]);
        vertices_.push_back(v[2]);
        for (int i : {0, 1, 2, 4, 5, 3}) indices_.push_back(base + i);
        return;
    }
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void SdlRenderer::drawQuads(const Texture& texture, std::span<const Quad> quads,
                            const Affine& world, BlendMode blend) {
    if (quads.empty()) return;
    SDL_Texture* tex = prepare(texture, blend);
    if (!tex) return;
    const Affine m = toOutput_ * world;
    vertices_.clear();
    indices_.clear();
    for (const Quad& q : quads) {
        const SDL_Color c{channel(q.color.r), channel(q.color.g), channel(q.color.b),
                          channel(q.color.a)};
        if (c.a == 0) continue;
        const SDL_Vertex v[4] = {
            vertex(m, q.corners[0], 0, 1, c),
            vertex(m, q.corners[1], 1, 1, c),
            vertex(m, q.corners[2], 1, 0, c),
            vertex(m, q.corners[3], 0, 0, c),
        };
        appendQuad(v);
    }
    if (vertices_.empty()) return;
    SDL_RenderGeometry(renderer_.get(), tex, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
}

}  // namespace engine
