// Helpers for the texture and renderer tests: PNG files written on the fly into a private folder
// that serves as the resource root while a test runs.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/files.h"
#include "engine/render/surface.h"
#include "engine/system/engine.h"

namespace testimg {

namespace fs = std::filesystem;

inline constexpr engine::Rgba kBlack{0, 0, 0, 255};
inline constexpr engine::Rgba kRed{255, 0, 0, 255};
inline constexpr engine::Rgba kGreen{0, 255, 0, 255};
inline constexpr engine::Rgba kBlue{0, 0, 255, 255};
inline constexpr engine::Rgba kWhite{255, 255, 255, 255};

// Writes a w x h PNG whose pixel at column x, row y (from the top) is colour(x, y).
inline void writePng(const fs::path& path, int w, int h,
                     const std::function<engine::Rgba(int, int)>& colour) {
    engine::Surface img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Rgba c = colour(x, y);
            std::uint8_t* p = img.data() + (y * w + x) * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.data(), w, h, 32, img.pitch(),
                                                        SDL_PIXELFORMAT_RGBA32);
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
}

// Top-left red, top-right green, bottom-left blue, bottom-right white: shows any flip or turn.
inline void writeQuadrants(const fs::path& path, int w, int h) {
    writePng(path, w, h, [w, h](int x, int y) {
        const bool right = x >= w / 2, bottom = y >= h / 2;
        return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
    });
}

// A fresh folder made the resource root (and writable directory) for the guard's lifetime.
class ImageDir {
public:
    explicit ImageDir(const std::string& tag)
        : dir_(fs::temp_directory_path() / (tag + "_" + std::to_string(getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine::files().setResourceRoot(dir_.string());
        engine::files().clearSearchPaths();
        engine::files().setWritableDir(dir_.string());
    }
    // The engine is the test's own (tests/support/fresh_engine.h): only the folder is put away.
    ~ImageDir() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& path() const { return dir_; }
    fs::path operator/(const std::string& name) const { return dir_ / name; }

private:
    fs::path dir_;
};

}  // namespace testimg
