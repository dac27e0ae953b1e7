// Screen capture: frames written to PNG files, either at once (savePng) or on request by game
// code, which gets the result on the main thread at the next frame.
//
//   engine::capture().request("board.png", [](bool ok, const std::string& path)
//   {...}); engine::savePng(renderer.readPixels(), shotsDir + "/title.png");   // the runner's
//   `shot`
//
// The director's part, each frame:
//   1. main-thread tasks stage: engine::capture().runCompletions();   // last frame's results
//   2. render: if pending(), after drawing and before endFrame():
//        engine::capture().captureFrame(renderer.readPixels());
// (Headless runs render a frame only when pending() or a `shot` asks for it.)
// A request is written to engine::files().writableDir() + fileName. Each result is traced as
// "capture" {file: the full path, ok} just before its callback runs. A path that cannot be written
// or an empty frame gives ok = false and one log line naming the file, and never leaves a broken
// file under that name (see savePng); nothing throws.
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/render/surface.h"

namespace engine {

// Writes `frame` as a PNG file at `fullPath`, whole or not at all: the picture goes to a temporary
// file beside it (`fullPath` + ".part"), flushed to the disk, then renamed over `fullPath`. On
// failure (no frame, an unwritable folder, a full disk) the temporary file is removed, an earlier
// file at `fullPath` stays as it was, and the result is false with one log line naming the file;
// the reason is then also put in `*reason` when given.
bool savePng(const Surface& frame, const std::string& fullPath, std::string* reason = nullptr);

class ScreenCapture {
public:
    // Called with the outcome and the full path the capture was (to be) written to.
    using Completion = std::function<void(bool ok, const std::string& fullPath)>;

    // Captures the next rendered frame into writableDir() + fileName; `done` may be empty.
    void request(std::string fileName, Completion done);
    // True while a request waits for a frame.
    bool pending() const { return !requests_.empty(); }
    // Writes every waiting request from `frame`; their completions run at runCompletions().
    void captureFrame(const Surface& frame);
    // Traces and runs the completions of captures written so far; ones queued while running wait
    // for the next call.
    void runCompletions();

private:
    struct Request {
        std::string fullPath;
        Completion done;
    };
    struct Result {
        std::string fullPath;
        bool ok = false;
        Completion done;
    };
    std::vector<Request> requests_;
    std::vector<Result> results_;
};

// The screen capture of the engine that is alive.
inline ScreenCapture& capture() {
    return ServiceSlot<ScreenCapture>::get();
}

}  // namespace engine
