#include "engine/runner/web_run.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <malloc.h>

#include <cstdlib>
#include <memory>

#include "engine/graph/event_dispatcher.h"
#include "engine/runner/frame_step.h"
#include "engine/runner/sdl_input.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

namespace engine {

namespace {

// What the page can ask about the frames run so far: how many, and their update-and-render time.
struct FrameTimes {
    double count = 0;
    double totalMs = 0;
    double maxMs = 0;
};

EM_JS(void, pageGameEnded, (int status, const char* reason), {
    if (Module.onGameEnd) Module.onGameEnd(status, UTF8ToString(reason));
});

class WebRun {
public:
    explicit WebRun(SDL_Window* window) : input_(window) {}

    // One animation frame of the page: a game frame once its interval has passed. A frame that
    // comes late starts the count again rather than catching up in a burst.
    void animationFrame() {
        const double now = emscripten_get_now();
        const double interval = engine::director().animationInterval() * 1000.0;
        // Up to a quarter of a frame early: a 60 Hz display's every other frame is 33.3 ms apart
        // only on average.
        if (next_ > 0 && now < next_ - interval / 4) return;
        next_ = (next_ > 0 && now - next_ < interval) ? next_ + interval : now + interval;
        std::optional<Outcome> end = input_.poll();
        if (!end) {
            const double start = emscripten_get_now();
            end = stepFrame(engine::director().animationInterval());
            const double took = emscripten_get_now() - start;
            times_.count += 1;
            times_.totalMs += took;
            if (took > times_.maxMs) times_.maxMs = took;
        }
        if (end) {
            emscripten_cancel_main_loop();
            pageGameEnded(end->status, end->reason.c_str());
        }
    }

    void setVisible(bool visible) {
        if (visible == visible_) return;
        visible_ = visible;
        if (visible) {
            next_ = 0;  // no catching up on the time spent hidden
            enterForeground();
        } else {
            enterBackground();
        }
    }

    const FrameTimes& times() const { return times_; }
    void resetTimes() { times_ = {}; }

private:
    SdlInput input_;
    double next_ = 0;  // when the next game frame is due, in the page's milliseconds
    bool visible_ = true;
    FrameTimes times_;
};

WebRun* theRun = nullptr;

void onAnimationFrame(void* run) {
    static_cast<WebRun*>(run)->animationFrame();
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* run) {
    static_cast<WebRun*>(run)->setVisible(!e->hidden);
    return EM_FALSE;
}

}  // namespace

void runWeb(SDL_Window* window) {
    // Lives as long as the page: the browser calls into it until the tab closes.
    theRun = new WebRun(window);
    emscripten_set_visibilitychange_callback(theRun, EM_FALSE, &onVisibility);
    // 0: the page's animation frames (requestAnimationFrame); true: this call does not return.
    emscripten_set_main_loop_arg(&onAnimationFrame, theRun, 0, true);
    std::abort();  // not reached: the call above unwinds to the browser
}

}  // namespace engine

extern "C" {

// The browser's Back (a step back in the page's history): the game's Back key.
EMSCRIPTEN_KEEPALIVE void minimart_back() {
    if (engine::Engine::current()) engine::director().queueKey(engine::KeyCode::Back);
}

// The frames so far: {count, total ms, longest ms} written to `out`.
EMSCRIPTEN_KEEPALIVE void minimart_frame_times(double* out) {
    const engine::FrameTimes t = engine::theRun ? engine::theRun->times() : engine::FrameTimes{};
    out[0] = t.count;
    out[1] = t.totalMs;
    out[2] = t.maxMs;
}

// The count starts again (a benchmark measuring one scene).
EMSCRIPTEN_KEEPALIVE void minimart_frame_times_reset() {
    if (engine::theRun) engine::theRun->resetTimes();
}

// Bytes of the heap in use by the game's allocations (not what the wasm memory has grown to).
EMSCRIPTEN_KEEPALIVE double minimart_heap_in_use() {
    return static_cast<double>(mallinfo().uordblks);
}

}  // extern "C"
