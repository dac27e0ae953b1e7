#include "engine/content/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <unordered_set>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"

namespace engine {

namespace {

// Every live texture, so that a renderer going away can take its GPU copies with it first.
std::unordered_set<const Texture*>& liveTextures() {
    static std::unordered_set<const Texture*> live;
    return live;
}

}  // namespace

Texture::Texture(SDL_Surface* surface, std::string name)
    : surface_(surface), name_(std::move(name)) {
    liveTextures().insert(this);
}

Texture::~Texture() {
    liveTextures().erase(this);
    if (gpu_) SDL_DestroyTexture(gpu_);
    SDL_FreeSurface(surface_);
}

std::shared_ptr<Texture> Texture::load(const std::string& fullPath, const std::string& name) {
    SDL_Surface* loaded = IMG_Load(fullPath.c_str());
    if (!loaded) {
        log("texture: cannot decode image %s (%s)", name.c_str(), IMG_GetError());
        return nullptr;
    }
    return fromSurface(loaded, name);
}

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, std::string name) {
    if (!surface) return nullptr;
    // One pixel layout for every texture: the renderers' native one, and what pixel-reading code
    // (hit tests, tests) can rely on. Palette and RGB files get an alpha channel here.
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        if (!converted) {
            log("texture: cannot convert image %s (%s)", name.c_str(), SDL_GetError());
            return nullptr;
        }
        surface = converted;
    }
    return std::shared_ptr<Texture>(new Texture(surface, std::move(name)));
}

Size Texture::size() const {
    return {static_cast<float>(surface_->w), static_cast<float>(surface_->h)};
}

SDL_Texture* Texture::gpuTexture(SDL_Renderer* renderer) const {
    if (gpu_ && gpuOwner_ == renderer) return gpu_;
    if (failedFor_ == renderer) return nullptr;
    if (gpu_) SDL_DestroyTexture(gpu_);
    gpu_ = SDL_CreateTextureFromSurface(renderer, surface_);
    gpuOwner_ = gpu_ ? renderer : nullptr;
    if (!gpu_) {
        failedFor_ = renderer;
        log("texture: cannot upload image %s (%s)", name_.c_str(), SDL_GetError());
    }
    return gpu_;
}

void Texture::releaseGpuCopies(SDL_Renderer* renderer) {
    for (const Texture* texture : liveTextures()) {
        if (texture->gpu_ && texture->gpuOwner_ == renderer) {
            SDL_DestroyTexture(texture->gpu_);
            texture->gpu_ = nullptr;
            texture->gpuOwner_ = nullptr;
        }
        // A later renderer may get the same address: let it try again.
        if (texture->failedFor_ == renderer) texture->failedFor_ = nullptr;
    }
}

std::shared_ptr<Texture> TextureCache::get(const std::string& name) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    const std::string path = engine::files().fullPath(name);
    if (path.empty()) {
        log("texture: image not found: %s", name.c_str());
        return nullptr;
    }
    auto texture = Texture::load(path, name);
    // Failures are not remembered: a file downloaded or fixed later is found on the next call.
    if (texture) cache_.emplace(name, texture);
    return texture;
}

}  // namespace engine
