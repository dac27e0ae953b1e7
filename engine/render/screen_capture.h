// Screen capture: frames written to PNG files, either at once (savePng) or on request by game
// code, which gets the result on the main thread at the next frame.
//
//   engine::capture().request("board.png", [](bool ok, const std::string& path) {...});
//   engine::savePng(renderer.readPixels(), shotsDir + "/title.png");   // the runner's `shot`
//
// The director's part, each frame:
//   1. main-thread tasks stage: engine::capture().runCompletions();   // last frame's results
//   2. render: if pending(), after drawing and before endFrame():
//        engine::capture().captureFrame(renderer.readPixels());
// (Headless runs render a frame only when pending() or a `shot` asks for it.)
// A request is written to engine::files().writableDir() + fileName. The frame that takes the
// picture only hands its pixels over: a worker thread encodes (its stripes compressed side by
// side, PngStream::Striped) and writes the file while the game goes on, and runCompletions waits
// for what is not written yet (a frame is usually time enough), so the game hears of every
// capture at the next frame, in a window as headless. Each result is traced as "capture" {file:
// the full path, ok} just before its callback runs. A path that cannot be written or an empty
// frame gives ok = false and one log line naming the file, and never leaves a broken file under
// that name (see savePng); nothing throws. Captures still being written when the engine ends are
// finished first. Main thread only.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/service.h"
#include "engine/render/surface.h"

namespace engine {

// Writes `frame` as a PNG file at `fullPath` (one stream, PngStream::Single: the bytes two builds'
// screenshots are compared by), whole or not at all: the picture goes to a temporary
// file beside it (`fullPath` + ".part"), flushed to the disk, then renamed over `fullPath`. On
// failure (no frame, an unwritable folder, a full disk) the temporary file is removed, an earlier
// file at `fullPath` stays as it was, and the result is false with one log line naming the file;
// the reason is then also put in `*reason` when given.
bool savePng(const Surface& frame, const std::string& fullPath, std::string* reason = nullptr);

class ScreenCapture {
public:
    // Called with the outcome and the full path the capture was (to be) written to.
    using Completion = std::function<void(bool ok, const std::string& fullPath)>;

    ScreenCapture() = default;
    ~ScreenCapture();
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    // Captures the next rendered frame into writableDir() + fileName; `done` may be empty.
    void request(std::string fileName, Completion done);
    // True while a request waits for a frame.
    bool pending() const { return !requests_.empty(); }
    // Hands `frame` to the worker for every waiting request; their completions run at
    // runCompletions().
    void captureFrame(Surface frame);
    // Waits for the captures handed over so far to be written, then logs the failures, traces and
    // runs their completions; ones queued while running wait for the next call.
    void runCompletions();

private:
    struct Request {
        std::string fullPath;
        Completion done;
    };
    struct Job {
        std::shared_ptr<const Surface> frame;  // one frame for every request of that frame
        std::string fullPath;
        Completion done;
    };
    struct Result {
        std::string fullPath;
        bool ok = false;
        std::string why;  // the failure's reason
        Completion done;
    };
    void work();

    std::vector<Request> requests_;  // main thread only
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;         // guarded by mutex_: handed over, not yet taken
    std::size_t writing_ = 0;      // guarded by mutex_: taken, not yet finished
    std::vector<Result> results_;  // guarded by mutex_
    bool stop_ = false;            // guarded by mutex_
    std::thread worker_;           // started by the first capture
};

// The screen capture of the engine that is alive.
inline ScreenCapture& capture() {
    return ServiceSlot<ScreenCapture>::get();
}

}  // namespace engine
