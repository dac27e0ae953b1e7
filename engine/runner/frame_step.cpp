#include "engine/runner/frame_step.h"

#include "engine/core/trace.h"
#include "engine/platform/kv_store.h"
#include "engine/system/application.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

namespace engine {

std::optional<Outcome> stepFrame(Seconds dt) {
    // Writes another process's lock held back are tried again, without waiting, every frame.
    engine::store().retryWaiting();
    Director& director = engine::director();
    if (director.isAnimating()) {
        director.frame(dt);
    } else {
        director.advanceClock(dt);  // in the background the clock goes on
    }
    // The frame's lines, and those of the input and events before it, reach the file together.
    engine::trace().flush();
    if (engine::trace().failed()) return Outcome{2, "error"};
    if (director.ended()) return Outcome{0, director.endReason()};
    return std::nullopt;
}

void enterBackground() {
    engine::trace().emit("background");
    if (auto* app = Application::instance()) app->didEnterBackground();
}

void enterForeground() {
    engine::trace().emit("foreground");
    if (auto* app = Application::instance()) app->willEnterForeground();
}

}  // namespace engine
