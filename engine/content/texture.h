// Texture: a decoded image (PNG through SDL2_image) shared by every node that shows it, and the
// texture cache that hands out one Texture per file name.
//
//   auto tex = engine::textures().get("soundOn.png");   // null if missing
//   Size s = tex ? tex->size() : Size{};
//   engine::textures().removeAll();   // textures in use stay alive
//
// Pixels stay in a CPU-side surface; a renderer uploads them on first draw and keeps its copy with
// the texture. A missing or undecodable file gives null and one log line naming it. So does a
// picture larger than maxSide() pixels on either side: for a PNG the size is read from its header,
// before anything is decoded, so a small file claiming a huge picture costs no memory (other
// formats are decoded first and then refused; the game ships only PNG). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/geometry.h"

#include "engine/render/sdl_handles.h"

namespace engine {

class Texture {
public:
    // Decodes a file (a full path). Null, with one log line naming `name`, when it cannot.
    static std::shared_ptr<Texture> load(const std::string& fullPath, const std::string& name);
    // Wraps a surface (taken over; null gives null).
    static std::shared_ptr<Texture> fromSurface(SurfaceHandle surface, std::string name);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& name() const { return name_; }
    Size size() const;  // pixels; one pixel is one design unit at scale 1
    SDL_Surface* surface() const { return surface_.get(); }
    // The GPU copy for `renderer`, made on first use; null (logged once) if it cannot be made.
    SDL_Texture* gpuTexture(SDL_Renderer* renderer) const;
    // Destroys every texture's GPU copy made for `renderer` (called before that renderer goes).
    static void releaseGpuCopies(SDL_Renderer* renderer);

    // The longest side, in pixels, of a picture that load() accepts: the renderer's largest
    // texture, or kDefaultMaxSide until a renderer that reports one is made.
    static int maxSide();
    // Sets maxSide(); 0 or less restores kDefaultMaxSide. Renderers call it when they are made.
    static void setMaxSide(int pixels);
    // 8192: 256 MB of pixels at most, larger than anything the game draws on a 960 x 640 design.
    static constexpr int kDefaultMaxSide = 8192;

private:
    Texture(SurfaceHandle surface, std::string name);
    SurfaceHandle surface_;
    std::string name_;
    mutable TextureHandle gpu_;
    mutable SDL_Renderer* gpuOwner_ = nullptr;
    mutable SDL_Renderer* failedFor_ = nullptr;  // upload failed for this renderer: not retried
};

class TextureCache {
public:
    // The texture of a file name resolved through Files; cached. Null if missing (logged once per
    // call, naming the file).
    std::shared_ptr<Texture> get(const std::string& name);
    // Drops the cache's references only: textures still shown stay alive.
    void removeAll() { cache_.clear(); }
    std::size_t size() const { return cache_.size(); }
    // What the cached textures' decoded pixels take, in bytes (memory figures).
    std::size_t pixelBytes() const;

private:
    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;
};

}  // namespace engine
