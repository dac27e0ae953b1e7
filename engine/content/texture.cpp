#include "engine/content/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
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

int g_maxSide = Texture::kDefaultMaxSide;

struct PixelSize {
    std::uint32_t width, height;
};

// The size a PNG file's header states, or nullopt when the file does not start like a PNG.
std::optional<PixelSize> pngHeaderSize(const std::string& path) {
    // Signature (8 bytes), then the IHDR chunk: length (4), type (4), width (4), height (4).
    std::array<unsigned char, 24> head{};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
    constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!std::equal(kSignature.begin(), kSignature.end(), head.begin())) return std::nullopt;
    if (!std::equal(head.begin() + 12, head.begin() + 16, "IHDR")) return std::nullopt;
    const auto be32 = [&](int at) {
        return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 |
               std::uint32_t{head[at + 2]} << 8 | std::uint32_t{head[at + 3]};
    };
    return PixelSize{be32(16), be32(20)};
}

bool tooLarge(std::uint64_t width, std::uint64_t height) {
    const auto cap = static_cast<std::uint64_t>(g_maxSide);
    return width > cap || height > cap;
}

void logTooLarge(const std::string& name, std::uint64_t width, std::uint64_t height) {
    log("texture: image %s is %llu x %llu pixels, more than the largest the renderer takes (%d "
        "a side): not loaded",
        name.c_str(), static_cast<unsigned long long>(width),
        static_cast<unsigned long long>(height), g_maxSide);
}

}  // namespace

int Texture::maxSide() {
    return g_maxSide;
}

void Texture::setMaxSide(int pixels) {
    g_maxSide = pixels > 0 ? pixels : kDefaultMaxSide;
}

Texture::Texture(SurfaceHandle surface, std::string name)
    : surface_(std::move(surface)), name_(std::move(name)) {
    liveTextures().insert(this);
}

Texture::~Texture() {
    liveTextures().erase(this);
}

std::shared_ptr<Texture> Texture::load(const std::string& fullPath, const std::string& name) {
    // Decoding allocates what the header claims: check it first.
    if (const auto size = pngHeaderSize(fullPath); size && tooLarge(size->width, size->height)) {
        logTooLarge(name, size->width, size->height);
        return nullptr;
    }
    SurfaceHandle loaded{IMG_Load(fullPath.c_str())};
    if (!loaded) {
        log("texture: cannot decode image %s (%s)", name.c_str(), IMG_GetError());
        return nullptr;
    }
    if (tooLarge(static_cast<std::uint64_t>(loaded->w), static_cast<std::uint64_t>(loaded->h))) {
        logTooLarge(name, static_cast<std::uint64_t>(loaded->w),
                    static_cast<std::uint64_t>(loaded->h));
        return nullptr;
    }
    return fromSurface(std::move(loaded), name);
}

std::shared_ptr<Texture> Texture::fromSurface(SurfaceHandle surface, std::string name) {
    if (!surface) return nullptr;
    // One pixel layout for every texture: the renderers' native one, and what pixel-reading code
    // (hit tests, tests) can rely on. Palette and RGB files get an alpha channel here.
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SurfaceHandle converted{
            SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0)};
        if (!converted) {
            log("texture: cannot convert image %s (%s)", name.c_str(), SDL_GetError());
            return nullptr;
        }
        surface = std::move(converted);
    }
    return std::shared_ptr<Texture>(new Texture(std::move(surface), std::move(name)));
}

Size Texture::size() const {
    return {static_cast<float>(surface_->w), static_cast<float>(surface_->h)};
}

SDL_Texture* Texture::gpuTexture(SDL_Renderer* renderer) const {
    if (gpu_ && gpuOwner_ == renderer) return gpu_.get();
    if (failedFor_ == renderer) return nullptr;
    gpu_.reset(SDL_CreateTextureFromSurface(renderer, surface_.get()));
    gpuOwner_ = gpu_ ? renderer : nullptr;
    if (!gpu_) {
        failedFor_ = renderer;
        log("texture: cannot upload image %s (%s)", name_.c_str(), SDL_GetError());
    }
    return gpu_.get();
}

void Texture::releaseGpuCopies(SDL_Renderer* renderer) {
    for (const Texture* texture : liveTextures()) {
        if (texture->gpu_ && texture->gpuOwner_ == renderer) {
            texture->gpu_.reset();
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

std::size_t TextureCache::pixelBytes() const {
    std::size_t bytes = 0;
    for (const auto& [name, texture] : cache_) {
        const SDL_Surface* s = texture->surface();
        bytes += static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h);
    }
    return bytes;
}

}  // namespace engine
