// Texture: a decoded image (PNG through SDL2_image) shared by every node that shows it, and the
// texture cache that hands out one Texture per file name.
//
//   auto tex = engine::textures().get("soundOn.png");   // null if missing
//   Size s = tex ? tex->size() : Size{};
//   engine::textures().removeAll();   // textures in use stay alive
//
// A PNG file is read and checked when it is loaded (its size from the header, every chunk's
// checksum), but its pixels are decoded only when first asked for: when a frame that shows it is
// drawn, or when code reads surface(). Headless runs draw only the frames they capture, so most
// pictures of a scene are never decoded there. A renderer uploads the decoded pixels on first draw
// and keeps its copy with the texture; the decoded surface is then dropped, so that a picture is
// held once (the file's bytes stay, compressed, to decode it again for a reader or another
// renderer). Hit tests need only the size, known from the header. A missing, unreadable or
// damaged file gives null and one log line naming it, at load. So does a picture larger than
// maxSide() pixels on either side, refused from its header before anything is read further, so a
// small file claiming a huge picture costs no memory. A JPEG (the promotion pictures) is checked
// the same way from its frame header and then decoded at once; any other format is refused. A PNG
// whose checksums hold but whose compressed data does not decode is logged once when it is first
// drawn and draws nothing; so does a picture that would take the decoded pictures alive together
// past kDecodedBudget. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "engine/core/geometry.h"
#include "engine/core/service.h"

#include "engine/render/sdl_handles.h"

namespace engine {

class Texture {
public:
    // Reads and checks a file (a full path); a PNG's pixels are decoded later, on first use. Null,
    // with one log line naming `name`, when it cannot.
    static std::shared_ptr<Texture> load(const std::string& fullPath, const std::string& name);
    // Wraps a surface (taken over; null gives null).
    static std::shared_ptr<Texture> fromSurface(SurfaceHandle surface, std::string name);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& name() const { return name_; }
    Size size() const { return size_; }  // pixels; one pixel is one design unit at scale 1
    // The pixels (ARGB8888), decoded when not held; null (logged once) if they cannot be. Valid
    // until the texture is next uploaded to a renderer (a draw), which drops them.
    SDL_Surface* surface() const;
    // Whether the pixels are decoded, here or in a renderer's copy.
    bool hasPixels() const { return surface_ != nullptr || gpu_ != nullptr; }
    // What the decoded pixels take, in bytes: the surface while held, and the renderer's copy.
    std::size_t pixelBytes() const;
    // The GPU copy for `renderer`, made on first use; null (logged once) if it cannot be made.
    SDL_Texture* gpuTexture(SDL_Renderer* renderer) const;
    // Destroys every texture's GPU copy made for `renderer` (called before that renderer goes).
    static void releaseGpuCopies(SDL_Renderer* renderer);
    // Makes the GPU copies for `renderer` of the pictures a frame is about to draw (repeats and
    // nulls allowed), the ones still to be decoded decoded side by side on a few threads: a scene's
    // first frame waits for its largest picture rather than for all of them in a row. The same
    // pixels, budget and log lines as the frame's draws decoding them one by one.
    static void uploadAll(std::span<const Texture* const> pictures, SDL_Renderer* renderer);

    // The longest side, in pixels, of a picture that load() accepts: the renderer's largest
    // texture, or kDefaultMaxSide until a renderer that reports one is made.
    static int maxSide();
    // Sets maxSide(); 0 or less restores kDefaultMaxSide. Renderers call it when they are made.
    static void setMaxSide(int pixels);
    // 8192: 256 MB of pixels at most, larger than anything the game draws on a 960 x 640 design.
    static constexpr int kDefaultMaxSide = 8192;
    // What all decoded pictures alive at once may take: a picture that would go past it is not
    // decoded (one log line naming it) and draws nothing. The game's own scenes hold about 10 MB;
    // a folder of huge pictures would otherwise take gigabytes. One picture of kDefaultMaxSide
    // still fits.
    static constexpr std::size_t kDecodedBudget = std::size_t{256} << 20;
    // The budget in force (tests set a small one); 0 restores kDecodedBudget.
    static std::size_t decodedBudget();
    static void setDecodedBudget(std::size_t bytes);

private:
    Texture(SurfaceHandle surface, std::string name);
    Texture(std::string encoded, std::string name, Size size);
    // Counts the surface's and the renderer copy's pixels in the decoded total (kDecodedBudget).
    void countPixels() const;
    // Holds `decoded` as the pixels (null: decoding failed, not tried again).
    void takeDecoded(SurfaceHandle decoded) const;
    // Whether a draw for `renderer` would decode the file's bytes first.
    bool needsDecodeFor(SDL_Renderer* renderer) const;
    mutable SurfaceHandle surface_;
    mutable std::string encoded_;  // the file's bytes (a PNG's); empty for a decoded-only picture
    mutable bool decodeFailed_ = false;
    std::string name_;
    Size size_;
    mutable TextureHandle gpu_;
    mutable SDL_Renderer* gpuOwner_ = nullptr;
    mutable SDL_Renderer* failedFor_ = nullptr;  // upload failed for this renderer: not retried
    mutable std::size_t countedBytes_ = 0;       // the share of the decoded total: surface and copy
};

class TextureCache {
public:
    // The texture of a file name resolved through Files; cached. Null if missing (logged once per
    // call, naming the file).
    std::shared_ptr<Texture> get(const std::string& name);
    // Drops the cache's references only: textures still shown stay alive.
    void removeAll() { cache_.clear(); }
    std::size_t size() const { return cache_.size(); }
    // What the cached textures' decoded pixels take, in bytes, the renderers' copies included
    // (memory figures).
    std::size_t pixelBytes() const;

private:
    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;
};

// The texture cache of the engine that is alive.
inline TextureCache& textures() {
    return ServiceSlot<TextureCache>::get();
}

}  // namespace engine
