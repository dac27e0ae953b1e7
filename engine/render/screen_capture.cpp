#include "engine/render/screen_capture.h"

#include "engine/render/sdl_handles.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/files.h"

namespace engine {

bool savePng(const Surface& frame, const std::string& fullPath, std::string* reason) {
    if (frame.empty()) {
        log("capture: no frame to write to %s", fullPath.c_str());
        if (reason) *reason = "no frame";
        return false;
    }
    // SDL only reads the pixels; the cast is for its C signature.
    const SurfaceHandle s{SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(frame.data()), frame.width(), frame.height(), 32, frame.pitch(),
        SDL_PIXELFORMAT_RGBA32)};
    const bool ok = s && IMG_SavePNG(s.get(), fullPath.c_str()) == 0;
    if (!ok) {
        log("capture: cannot write %s (%s)", fullPath.c_str(), SDL_GetError());
        if (reason) *reason = SDL_GetError();
    }
    return ok;
}

void ScreenCapture::request(std::string fileName, Completion done) {
    requests_.push_back({engine::files().writableDir() + fileName, std::move(done)});
}

void ScreenCapture::captureFrame(const Surface& frame) {
    std::vector<Request> requests;
    requests.swap(requests_);
    for (Request& r : requests) {
        const bool ok = savePng(frame, r.fullPath);
        results_.push_back({std::move(r.fullPath), ok, std::move(r.done)});
    }
}

void ScreenCapture::runCompletions() {
    std::vector<Result> results;
    results.swap(results_);
    for (Result& r : results) {
        engine::trace().emit("capture", {{"file", r.fullPath}, {"ok", r.ok}});
        if (r.done) r.done(r.ok, r.fullPath);
    }
}

}  // namespace engine
