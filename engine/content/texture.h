// Texture: a decoded image (PNG through SDL2_image) shared by every node that shows it, and the
// texture cache that hands out one Texture per file name.
//
//   auto tex = engine::textures().get("soundOn.png");   // null if missing
//   Size s = tex ? tex->size() : Size{};
//   engine::textures().removeAll();   // textures in use stay alive
//
// Pixels stay in a CPU-side surface; a renderer uploads them on first draw and keeps its copy with
// the texture. A missing or undecodable file gives null and one log line naming it. Main thread
// only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/geometry.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

class Texture {
public:
    // Decodes a file (a full path). Null, with one log line naming `name`, when it cannot.
    static std::shared_ptr<Texture> load(const std::string& fullPath, const std::string& name);
    // Wraps a surface (taken over).
    static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, std::string name);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& name() const { return name_; }
    Size size() const;  // pixels; one pixel is one design unit at scale 1
    SDL_Surface* surface() const { return surface_; }
    // The GPU copy for `renderer`, made on first use; null (logged once) if it cannot be made.
    SDL_Texture* gpuTexture(SDL_Renderer* renderer) const;
    // Destroys every texture's GPU copy made for `renderer` (called before that renderer goes).
    static void releaseGpuCopies(SDL_Renderer* renderer);

private:
    Texture(SDL_Surface* surface, std::string name);
    SDL_Surface* surface_ = nullptr;
    std::string name_;
    mutable SDL_Texture* gpu_ = nullptr;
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

private:
    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;
};

}  // namespace engine
