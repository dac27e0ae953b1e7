#include "engine/runner/desktop_run.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "engine/runner/frame_step.h"
#include "engine/runner/sdl_input.h"
#include "engine/system/director.h"

namespace engine {

namespace {

// ---- the desktop: a window in real time ----

std::atomic<bool> g_stopAsked{false};

void askToStop(int) {
    g_stopAsked.store(true);
}

// SIGINT and SIGTERM end the run as closing the window does, at the next frame, for as long as it
// lasts. SDL's own handlers would do it too, but only where the signal's action was the default:
// a game started in the background of a script, or by a launcher that ignores SIGINT, would not
// stop on it.
class StopSignals {
public:
    StopSignals() {
        g_stopAsked.store(false);
        struct sigaction action {};
        action.sa_handler = &askToStop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

class DesktopRun {
public:
    explicit DesktopRun(SDL_Window* window) : input_(window) {}

    Outcome run() {
        auto& director = engine::director();
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now();
        const StopSignals signals;
        while (true) {
            if (g_stopAsked.load()) return Outcome{0, "window"};
            if (auto out = input_.poll()) return *out;
            const Seconds dt = director.animationInterval();
            if (auto end = stepFrame(dt)) return *end;
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt));
            const auto now = Clock::now();
            if (next > now) {
                std::this_thread::sleep_until(next);
            } else {
                next = now;  // fell behind (a breakpoint, a slow frame): do not catch up in a burst
            }
        }
    }

private:
    SdlInput input_;
};

}  // namespace

Outcome runDesktop(SDL_Window* window) {
    return DesktopRun(window).run();
}

}  // namespace engine
