// The desktop's input path: SDL events pushed into SDL's queue under the dummy video driver, read
// by the desktop run's input (SdlInput), against what the director then delivers and traces.
#include "engine/runner/sdl_input.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fresh_engine.h"

#include "engine/core/trace.h"
#include "engine/system/director.h"

namespace {

using namespace engine;

// ---- events as SDL's queue holds them ----

SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    // SDL puts SDL_TOUCH_MOUSEID here on mouse events it makes up from a touch; the default 0
    // stands for an ordinary mouse, so a test must pass the marker to get the synthetic kind.
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event down(int x, int y) {
    return mouseButton(SDL_MOUSEBUTTONDOWN, x, y);
}
SDL_Event up(int x, int y) {
    return mouseButton(SDL_MOUSEBUTTONUP, x, y);
}
SDL_Event motion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// A touch-screen finger, normalised over the window.
SDL_Event fingerEvent(Uint32 type, SDL_FingerID id, float nx, float ny) {
    // The position is a fraction of the window with y growing downwards, so (0.25, 0.75) in the
    // 960 x 640 window is pixel (240, 480) and arrives as design point (240, 160).
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = nx;
    e.tfinger.y = ny;
    return e;
}
SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}
SDL_Event keyUp(SDL_Keycode sym) {
    return key(SDL_KEYUP, sym);
}
SDL_Event windowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// What the director delivered, in the trace's short form: "began 0 100,600", "key back",
// "background".
std::vector<std::string> delivered() {
    std::vector<std::string> out;
    for (const auto& e : engine::trace().events()) {
        // Kinds of trace event not matched below are skipped, so unrelated trace entries cannot
        // upset the comparisons.
        const std::string ev = e["ev"];
        if (ev == "touch") {
            // Coordinates are rounded to whole units, so float error in the mapping from window to
            // design units cannot break an exact string match.
            out.push_back(e["phase"].get<std::string>() + " " + e["id"].dump() + " " +
                          std::to_string(std::lround(e["x"].get<double>())) + "," +
                          std::to_string(std::lround(e["y"].get<double>())));
        } else if (ev == "key") {
            out.push_back("key " + e["key"].get<std::string>());
        } else if (ev == "background" || ev == "foreground") {
            out.push_back(ev);
        }
    }
    return out;
}

class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its video driver while the subsystem starts, so this has to come before
        // SDL_InitSubSystem; the final 1 overrides a driver already set in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The design's own shape: window pixels map to design units with y turned up.
        window_ = SDL_CreateWindow("test", 0, 0, 960, 640, SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        auto& director = engine::director();
        // The view's frame equals the design resolution, so the scale is 1 and only y changes:
        // window y 40 becomes 640 - 40 = 600.
        director.setView(std::make_unique<View>(View{"test", {960, 640}}));
        director.setDesignResolution({960, 640});
        engine::trace().openMemory();
        // Pumping first moves events still waiting in the video driver into SDL's queue, where the
        // flush can drop them; otherwise the first poll of a test could read them.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own first events
        events_.emplace(window_);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the window may never
        // have been created.
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Pushes `events`, lets the desktop run read them, and runs a frame to deliver them.
    std::optional<Outcome> feed(const std::vector<SDL_Event>& events) {
        // The loop takes a copy because SDL_PushEvent wants a non-const pointer; SDL copies the
        // event into its own queue, so the local may go afterwards.
        for (SDL_Event e : events) SDL_PushEvent(&e);
        // The outcome is held back until the frame has run, so input read before a quit event is
        // still delivered and can be checked.
        auto end = events_->poll();
        engine::director().frame(1.0 / 30);
        return end;
    }
    SDL_Window* window_ = nullptr;
    // Optional because the input is built on the window, which exists only once SetUp has created
    // it.
    std::optional<SdlInput> events_;
};

struct InputCase {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<std::string> expected;
};

TEST_F(SdlInputTest, EventsBecomeTheTouchesAndKeysTheDirectorDelivers) {
    const InputCase cases[] = {
        {"a mouse drag is finger 0, in design units with y up",
         {down(100, 40), motion(150, 60), up(200, 80)},
         {"began 0 100,600", "moved 0 150,580", "ended 0 200,560"}},
        {"the mouse moving with no button down touches nothing", {motion(10, 10)}, {}},
        {"the right button is no touch",
         {mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT),
          mouseButton(SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_RIGHT)},
         {}},
        {"mouse events SDL made from a touch are left out",
         {mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
          motion(9, 9, SDL_TOUCH_MOUSEID),
          mouseButton(SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
         {}},
        {"touch-screen fingers are 1, 2, ... and keep their number",
         {fingerEvent(SDL_FINGERDOWN, 77, 0.25f, 0.5f), fingerEvent(SDL_FINGERDOWN, 78, 0.5f, 0.5f),
          fingerEvent(SDL_FINGERMOTION, 78, 0.75f, 0.25f),
          fingerEvent(SDL_FINGERUP, 77, 0.25f, 0.75f), fingerEvent(SDL_FINGERUP, 78, 0.75f, 0.25f)},
         {"began 1 240,320", "began 2 480,320", "moved 2 720,480", "ended 1 240,160",
          "ended 2 720,480"}},
        {"a finger the run never saw go down moves and lifts nothing",
         {fingerEvent(SDL_FINGERMOTION, 5, 0.5f, 0.5f), fingerEvent(SDL_FINGERUP, 5, 0.5f, 0.5f)},
         {}},
        {"a lifted finger's number is free again",
         {fingerEvent(SDL_FINGERDOWN, 9, 0.5f, 0.5f), fingerEvent(SDL_FINGERUP, 9, 0.5f, 0.5f),
          fingerEvent(SDL_FINGERDOWN, 10, 0.5f, 0.5f), fingerEvent(SDL_FINGERUP, 10, 0.5f, 0.5f)},
         {"began 1 480,320", "ended 1 480,320", "began 1 480,320", "ended 1 480,320"}},
        {"Escape, Backspace and the Android Back key, let go, are Back",
         {keyUp(SDLK_ESCAPE), keyUp(SDLK_BACKSPACE), keyUp(SDLK_AC_BACK)},
         {"key back", "key back", "key back"}},
        {"a key pressed is nothing until it is let go; other keys are nothing",
         {key(SDL_KEYDOWN, SDLK_ESCAPE), keyUp(SDLK_a), keyUp(SDLK_RETURN)},
         {}},
        {"minimising the window is the background, restoring it the foreground",
         {windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_RESTORED)},
         {"background", "foreground"}},
    };
    // The cases share one window and one SdlInput, so state carries over: each case that presses a
    // button or finger also lifts it, and the minimised window is restored. A case ending with
    // finger 1 still down would change the numbers later ones get.
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine::trace().clear();
        EXPECT_FALSE(feed(c.events).has_value());
        EXPECT_EQ(delivered(), c.expected);
    }
}

TEST_F(SdlInputTest, AResizedWindowMapsThroughItsNewSize) {
    SDL_SetWindowSize(window_, 1920, 1280);
    feed({windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)});
    const Size frame = engine::director().view()->frameSize;
    EXPECT_EQ(frame.width, 1920);
    EXPECT_EQ(frame.height, 1280);
    engine::trace().clear();
    // The window is now twice the design size, so positions are halved before y is turned: (1920,
    // 0) gives (960, 640) and (0, 1280) gives (0, 0).
    feed({down(1920, 0), up(0, 1280)});
    EXPECT_EQ(delivered(), (std::vector<std::string>{"began 0 960,640", "ended 0 0,0"}));
}

TEST_F(SdlInputTest, F11TogglesFullScreenAndIsNoKey) {
    const auto full = [&] {
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains the plain SDL_WINDOW_FULLSCREEN bit, so a
        // non-zero result covers both kinds of full screen.
        return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    };
    ASSERT_FALSE(full());
    feed({keyUp(SDLK_F11)});
    EXPECT_TRUE(full());
    feed({keyUp(SDLK_F11)});
    EXPECT_FALSE(full());
    // The trace is not cleared between the two toggles, so this covers both: neither gives a
    // touch, a key, or a background or foreground change.
    EXPECT_TRUE(delivered().empty());
}

TEST_F(SdlInputTest, ClosingTheWindowEndsTheRunAndLeavesTheRestQueued) {
    // The order is the point: the press comes before the quit and is delivered at y 640 - 10 =
    // 630, while the Escape behind it stays unread, so no "key back" appears.
    const auto end = feed({down(10, 10), SDL_Event{.type = SDL_QUIT}, keyUp(SDLK_ESCAPE)});
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->status, 0);
    EXPECT_EQ(end->reason, "window");
    EXPECT_EQ(delivered(), (std::vector<std::string>{"began 0 10,630"}));
}

}  // namespace
