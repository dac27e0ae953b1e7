#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <zlib.h>
#else
#include <libdeflate.h>
#endif

#include "engine/core/in_order.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/render/picture_header.h"
#include "engine/render/png_decoder.h"

namespace engine {

namespace {

// Every live texture, so that a renderer going away can take its GPU copies with it first.
std::unordered_set<const Texture*>& liveTextures() {
    static std::unordered_set<const Texture*> live;
    return live;
}

int g_maxSide = Texture::kDefaultMaxSide;

// What the decoded pictures alive now take, in bytes, against kDecodedBudget.
std::size_t g_decodedBytes = 0;
std::size_t g_decodedBudget = Texture::kDecodedBudget;

std::size_t pixelBytesOf(std::uint64_t width, std::uint64_t height) {
    return static_cast<std::size_t>(width * height * 4);  // ARGB8888
}

// True (one log line naming the picture) when decoding `name` would take the decoded pictures
// past their budget.
bool overBudget(const std::string& name, std::uint64_t width, std::uint64_t height) {
    const std::size_t need = pixelBytesOf(width, height);
    if (need <= g_decodedBudget && g_decodedBytes <= g_decodedBudget - need) return false;
    log("texture: image %s (%llu x %llu pixels) would take the decoded pictures past their "
        "budget of %zu MiB: not decoded",
        name.c_str(), static_cast<unsigned long long>(width),
        static_cast<unsigned long long>(height), g_decodedBudget >> 20);
    return true;
}

// The CRC-32 of a chunk's type and data: libdeflate's (several times faster than zlib's over a
// scene's files) where the build has it.
std::uint32_t chunkChecksum(const char* bytes, std::size_t size) {
#ifdef __EMSCRIPTEN__
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(size)));
#else
    return libdeflate_crc32(0, bytes, size);
#endif
}

// What is wrong with a PNG file's chunks, or null when they are whole: a header first, picture
// data, an end, and every chunk's checksum right. Cheap next to decoding, and it catches a file
// cut short or damaged on disk at load, as decoding it at once would.
const char* pngDamage(const std::string& bytes) {
    const auto be32 = [&](std::size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
               std::uint32_t{p[3]};
    };
    bool first = true, data = false;
    for (std::size_t at = 8; bytes.size() >= 12 && at <= bytes.size() - 12;) {
        const std::uint32_t length = be32(at);
        if (length > bytes.size() - at - 12) return "file cut short";
        const char* type = bytes.data() + at + 4;
        if (chunkChecksum(type, std::size_t{length} + 4) != be32(at + 8 + length)) {
            return "damaged data: a checksum does not match";
        }
        const std::string_view kind(type, 4);
        if (first && kind != "IHDR") return "no header chunk";
        first = false;
        data = data || kind == "IDAT";
        if (kind == "IEND") return data ? nullptr : "no picture data";
        at += 12 + length;
    }
    return "file cut short";
}

// `surface` in the one pixel layout of every texture, or null with the reason in `why`.
SurfaceHandle toArgb(SurfaceHandle surface, const std::string& name, std::string& why) {
    // The renderers' native layout, and what pixel-reading code (hit tests, tests) can rely on.
    // Palette and RGB files get an alpha channel here.
    if (surface->format->format == SDL_PIXELFORMAT_ARGB8888) return surface;
    SurfaceHandle converted{SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0)};
    if (!converted) why = "texture: cannot convert image " + name + " (" + SDL_GetError() + ")";
    return converted;
}

SurfaceHandle toArgb(SurfaceHandle surface, const std::string& name) {
    std::string why;
    surface = toArgb(std::move(surface), name, why);
    if (!surface) log("%s", why.c_str());
    return surface;
}

// A PNG file's bytes decoded to ARGB8888 pixels of the size its header promised, or null with
// the line to log in `why`. Logs nothing and touches no texture: any thread.
SurfaceHandle decodePng(const std::string& encoded, const std::string& name, Size size,
                        std::string& why) {
#ifndef __EMSCRIPTEN__
    // The game's own kind of PNG the fast way; any other, or one that does not decode, as before.
    if (SurfaceHandle fast = decodeCommonPng(encoded)) {
        if (fast->w == static_cast<int>(size.width) && fast->h == static_cast<int>(size.height))
            return fast;
    }
#endif
    SurfaceHandle decoded{IMG_Load_RW(
        SDL_RWFromConstMem(encoded.data(), static_cast<int>(encoded.size())), /*freesrc=*/1)};
    if (!decoded) {
        why = "texture: cannot decode image " + name + " (" + IMG_GetError() + ")";
        return nullptr;
    }
    decoded = toArgb(std::move(decoded), name, why);
    // The size was promised at load: pixels of another size would be drawn wrongly.
    if (decoded && (decoded->w != static_cast<int>(size.width) ||
                    decoded->h != static_cast<int>(size.height))) {
        why = "texture: image " + name + " decodes to another size than its header states";
        decoded.reset();
    }
    return decoded;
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

std::size_t Texture::decodedBudget() {
    return g_decodedBudget;
}

void Texture::setDecodedBudget(std::size_t bytes) {
    g_decodedBudget = bytes > 0 ? bytes : kDecodedBudget;
}

int Texture::maxSide() {
    return g_maxSide;
}

void Texture::setMaxSide(int pixels) {
    g_maxSide = pixels > 0 ? pixels : kDefaultMaxSide;
}

Texture::Texture(SurfaceHandle surface, std::string name)
    : surface_(std::move(surface)),
      name_(std::move(name)),
      size_{static_cast<float>(surface_->w), static_cast<float>(surface_->h)} {
    liveTextures().insert(this);
    countPixels();
}

Texture::Texture(std::string encoded, std::string name, Size size)
    : encoded_(std::move(encoded)), name_(std::move(name)), size_(size) {
    liveTextures().insert(this);
}

Texture::~Texture() {
    liveTextures().erase(this);
    g_decodedBytes -= countedBytes_;
}

void Texture::countPixels() const {
    g_decodedBytes -= countedBytes_;
    // The surface while it is held, and the renderer's copy (four bytes a pixel as well).
    const std::size_t picture = pixelBytesOf(static_cast<std::uint64_t>(size_.width),
                                             static_cast<std::uint64_t>(size_.height));
    countedBytes_ = (surface_ ? picture : 0) + (gpu_ ? picture : 0);
    g_decodedBytes += countedBytes_;
}

std::shared_ptr<Texture> Texture::load(const std::string& fullPath, const std::string& name) {
    // One read of the whole file; the checks below work on its bytes.
    auto bytes = Files::readFile(fullPath);
    if (!bytes) {
        log("texture: cannot read image %s", name.c_str());
        return nullptr;
    }
    // A PNG: checked now, decoded when a frame or a reader first needs its pixels. Decoding
    // allocates what the header claims: that is checked first.
    const auto pngSize = pngHeaderSize(*bytes);
    if (pngSize && tooLarge(pngSize->width, pngSize->height)) {
        logTooLarge(name, pngSize->width, pngSize->height);
        return nullptr;
    }
    if (const auto size = pngSize; size && size->width > 0 && size->height > 0) {
        if (const char* damage = pngDamage(*bytes)) {
            log("texture: cannot decode image %s (%s)", name.c_str(), damage);
            return nullptr;
        }
        const Size pixels{static_cast<float>(size->width), static_cast<float>(size->height)};
        return std::shared_ptr<Texture>(new Texture(std::move(*bytes), name, pixels));
    }
    // Otherwise only a JPEG (the promotion pictures), its size checked from its header first: the
    // other readers of SDL_image allocate whatever their header claims before anything else.
    const auto size = jpegHeaderSize(*bytes);
    if (!size) {
        log("texture: cannot decode image %s (not a PNG or JPEG picture)", name.c_str());
        return nullptr;
    }
    if (tooLarge(size->width, size->height)) {
        logTooLarge(name, size->width, size->height);
        return nullptr;
    }
    if (overBudget(name, size->width, size->height)) return nullptr;
    SurfaceHandle loaded{IMG_LoadTyped_RW(
        SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, "JPG")};
    if (!loaded) {
        log("texture: cannot decode image %s (%s)", name.c_str(), IMG_GetError());
        return nullptr;
    }
    return fromSurface(std::move(loaded), name);
}

std::shared_ptr<Texture> Texture::fromSurface(SurfaceHandle surface, std::string name) {
    if (!surface) return nullptr;
    surface = toArgb(std::move(surface), name);
    if (!surface) return nullptr;
    return std::shared_ptr<Texture>(new Texture(std::move(surface), std::move(name)));
}

SDL_Surface* Texture::surface() const {
    if (surface_ || decodeFailed_) return surface_.get();
    if (overBudget(name_, static_cast<std::uint64_t>(size_.width),
                   static_cast<std::uint64_t>(size_.height))) {
        decodeFailed_ = true;
        std::string().swap(encoded_);
        return nullptr;
    }
    // The file's bytes stay: a renderer made later can have the pixels decoded again.
    std::string why;
    SurfaceHandle decoded = decodePng(encoded_, name_, size_, why);
    if (!decoded) log("%s", why.c_str());
    takeDecoded(std::move(decoded));
    return surface_.get();
}

void Texture::takeDecoded(SurfaceHandle decoded) const {
    decodeFailed_ = !decoded;
    surface_ = std::move(decoded);
    countPixels();
}

bool Texture::needsDecodeFor(SDL_Renderer* renderer) const {
    if (gpu_ && gpuOwner_ == renderer) return false;
    if (failedFor_ == renderer) return false;
    return !surface_ && !decodeFailed_ && !encoded_.empty();
}

void Texture::uploadAll(std::span<const Texture* const> pictures, SDL_Renderer* renderer) {
    // Each picture once, in the order drawn, and only what a draw would decode.
    std::vector<const Texture*> todo;
    std::unordered_set<const Texture*> seen;
    // The pictures' budget decided as drawing them one by one would: each upload keeps its copy
    // and drops the decoded surface. A picture this leaves out is left to its draw, which checks
    // it against the total of that moment and logs it.
    std::size_t decoded = g_decodedBytes;
    for (const Texture* t : pictures) {
        if (!t || !t->needsDecodeFor(renderer) || !seen.insert(t).second) continue;
        const auto w = static_cast<std::uint64_t>(t->size_.width);
        const auto h = static_cast<std::uint64_t>(t->size_.height);
        const std::size_t need = pixelBytesOf(w, h);
        if (need > g_decodedBudget || decoded > g_decodedBudget - need) continue;
        decoded += need;
        todo.push_back(t);
    }
    if (todo.size() < 2) return;  // nothing to do side by side: the draw decodes it
    struct Result {
        SurfaceHandle surface;
        TextureHandle texture;  // decoded in place: the renderer's copy, locked
        void* pixels = nullptr;
        int pitch = 0;
        bool ok = false;
        std::string why;
    };
    std::vector<Result> results(todo.size());
    // SDL's software renderer lends a texture's own pixels: decoded there, a picture needs no
    // surface made, filled and copied, and the frame no copies in a row on this thread.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        for (std::size_t i = 0; i < todo.size(); ++i) {
            Result& r = results[i];
            r.texture.reset(SDL_CreateTexture(
                renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                static_cast<int>(todo[i]->size_.width), static_cast<int>(todo[i]->size_.height)));
            if (r.texture && SDL_LockTexture(r.texture.get(), nullptr, &r.pixels, &r.pitch) != 0)
                r.texture.reset();  // made the other way
        }
    }
    // SDL_image sets itself up on first use, unguarded: done here, before the threads.
    IMG_Init(IMG_INIT_PNG);
    // The largest pictures started first: the frame waits for the last one to finish.
    std::vector<std::size_t> largestFirst(todo.size());
    for (std::size_t i = 0; i < todo.size(); ++i) largestFirst[i] = i;
    std::stable_sort(largestFirst.begin(), largestFirst.end(), [&](std::size_t a, std::size_t b) {
        return todo[a]->size_.width * todo[a]->size_.height >
               todo[b]->size_.width * todo[b]->size_.height;
    });
    const std::thread::id caller = std::this_thread::get_id();
    runInOrder(
        todo.size(),
        [&](std::size_t i) {
            Result& r = results[i];
            const Texture& t = *todo[i];
#ifndef __EMSCRIPTEN__
            if (r.texture && decodeCommonPngInto(t.encoded_, r.pixels, r.pitch)) {
                r.ok = true;
                return;
            }
#endif
            r.surface = decodePng(t.encoded_, t.name_, t.size_, r.why);
            // SDL keeps an error's words per thread, freed only for threads it made itself: a
            // worker's go with the job (the main thread's stay, as they always have).
            if (std::this_thread::get_id() != caller) SDL_TLSCleanup();
            if (!r.texture || !r.surface) return;
            // Another kind of PNG: decoded the general way, then copied in.
            const SDL_Surface& s = *r.surface;
            for (int y = 0; y < s.h; ++y) {
                std::memcpy(
                    static_cast<char*>(r.pixels) + static_cast<std::ptrdiff_t>(y) * r.pitch,
                    static_cast<const char*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch,
                    static_cast<std::size_t>(s.w) * 4);
            }
            r.surface.reset();
            r.ok = true;
        },
        [&](std::size_t i) {
            Result& r = results[i];
            const Texture& t = *todo[i];
            if (r.texture) {
                SDL_UnlockTexture(r.texture.get());
                if (!r.ok) {
                    log("%s", r.why.c_str());
                    t.takeDecoded(nullptr);
                    return;
                }
                t.gpu_ = std::move(r.texture);
                t.gpuOwner_ = renderer;
                t.countPixels();
                return;
            }
            if (!r.surface) log("%s", r.why.c_str());
            t.takeDecoded(std::move(r.surface));
            t.gpuTexture(renderer);  // uploads and drops the surface
        },
        largestFirst);
}

SDL_Texture* Texture::gpuTexture(SDL_Renderer* renderer) const {
    if (gpu_ && gpuOwner_ == renderer) return gpu_.get();
    if (failedFor_ == renderer) return nullptr;
    SDL_Surface* pixels = surface();
    if (!pixels) return nullptr;  // logged when decoding failed
    gpu_.reset(SDL_CreateTextureFromSurface(renderer, pixels));
    gpuOwner_ = gpu_ ? renderer : nullptr;
    if (!gpu_) {
        failedFor_ = renderer;
        log("texture: cannot upload image %s (%s)", name_.c_str(), SDL_GetError());
    }
    // The renderer holds the pixels now (SDL's software renderer in a surface of its own): a
    // picture that can be decoded again from its file's bytes is not kept twice.
    if (gpu_ && !encoded_.empty()) surface_.reset();
    countPixels();
    return gpu_.get();
}

void Texture::releaseGpuCopies(SDL_Renderer* renderer) {
    for (const Texture* texture : liveTextures()) {
        if (texture->gpu_ && texture->gpuOwner_ == renderer) {
            texture->gpu_.reset();
            texture->gpuOwner_ = nullptr;
            texture->countPixels();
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

std::size_t Texture::pixelBytes() const {
    return countedBytes_;
}

std::size_t TextureCache::pixelBytes() const {
    std::size_t bytes = 0;
    for (const auto& [name, texture] : cache_) bytes += texture->pixelBytes();
    return bytes;
}

}  // namespace engine
