// Director: the view (design resolution, exact fit), the frame loop and the running scene.
//
//   auto& d = engine::director();
//   d.setDesignResolution({960, 640});
//   d.runWithScene(std::move(first));        // enter and ready at once, no fade
//   d.replaceScene(std::move(next), 0.5f);   // fade through black; takes effect next frame
//   d.frame(1.0 / 30);                       // the platform loop or the headless runner calls this
//
// One frame: queued input (dropped during a fade) -> tasks posted to the main thread -> actions,
// scheduled updates (timelines, particles) -> scene transition -> render -> removed nodes
// destroyed. A replaced scene becomes active ("enter") in the next frame's transition step as the
// fade starts; both scenes' actions run during the fade; at its end the old scene is exited and
// destroyed and the new one's entry transition has finished ("ready"). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/service.h"
#include "engine/core/time.h"
#include "engine/graph/draw_list.h"
#include "engine/graph/event_dispatcher.h"

namespace engine {

class Scene;
class Renderer;

enum class ResolutionPolicy { ExactFit };

// The platform's drawing surface: a window on the desktop, an off-screen target headless.
struct View {
    std::string name;          // window title
    Size frameSize{960, 640};  // output pixels
};

enum class TouchPhase { began, moved, ended, cancelled };

class Director {
public:
    Director() = default;
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;
    // ---- view ----
    View* view() const { return view_.get(); }
    void setView(std::unique_ptr<View> view) { view_ = std::move(view); }
    void setDesignResolution(Size design, ResolutionPolicy policy = ResolutionPolicy::ExactFit);
    Size designSize() const { return design_; }
    // With exact fit the visible area is the whole design area, origin at the bottom-left.
    Size visibleSize() const { return design_; }
    Vec2 visibleOrigin() const { return {0, 0}; }
    // Window pixels (origin top-left, y down) to design units (origin bottom-left) through the
    // letterbox the desktop draws in (letterbox.h): the picture keeps its shape in a window of
    // another shape. A window of the design's shape maps exactly as the exact fit does.
    Vec2 frameToDesign(Vec2 pixel) const;
    void setDisplayStats(bool on) { displayStats_ = on; }
    // Whether the platform should deliver accelerometer samples (the desktop has none to give).
    void setAccelerometerEnabled(bool on) { accelerometer_ = on; }
    bool accelerometerEnabled() const { return accelerometer_; }
    bool displayStats() const { return displayStats_; }

    // ---- frame loop ----
    void setAnimationInterval(Seconds seconds) { interval_ = seconds; }
    Seconds animationInterval() const { return interval_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Runs one frame of dt seconds and advances the clock.
    void frame(double dt);
    // Advances the clock without running a frame (the app is in the background).
    void advanceClock(double dt);
    double time() const { return time_; }
    std::uint64_t frameCount() const { return frames_; }

    // ---- input (delivered at the next frame) ----
    void queueTouch(TouchPhase phase, int id, Vec2 designPoint);
    void queueKey(KeyCode key);
    void queueAcceleration(const Acceleration& acc);

    // ---- scenes ----
    void runWithScene(std::unique_ptr<Scene> scene);
    // Null scenes are ignored (a factory whose set-up failed).
    void replaceScene(std::unique_ptr<Scene> scene, Seconds fadeSeconds = 0.5);
    // Switches at once: the old scene exits, the new one enters and is ready (development start).
    void replaceSceneNow(std::unique_ptr<Scene> scene);
    Scene* runningScene() const { return running_.get(); }
    bool inTransition() const { return incoming_ != nullptr || pending_ != nullptr; }
    // Called with the layer class name each time a scene's entry transition has finished.
    void setReadyObserver(std::function<void(const std::string&)> observer) {
        readyObserver_ = std::move(observer);
    }

    // ---- rendering ----
    // Null: nothing is drawn. renderEveryFrame false: only frames someone asked for are drawn.
    void setRenderer(Renderer* renderer, bool renderEveryFrame);
    Renderer* renderer() const { return renderer_; }
    // Runs once after the next rendered frame (screen captures, script shots).
    void afterNextRender(std::function<void(Renderer&)> callback);
    // Draws the scene as the last frame left it, now, without running a frame (headless shots).
    void renderNow() { render(true); }

    // ---- ending ----
    // Ends the run at once: the event being dispatched reaches no further listener, the rest of
    // the frame's input is dropped, and a frame ended by its input runs nothing more (no tasks,
    // actions, updates, transition or render). `reason` goes to the trace's exit event.
    void end(std::string reason = "dialog");
    bool ended() const { return ended_; }
    // Exits and destroys the scenes and the nodes removed during the last frame. The engine calls
    // it first when it goes, while every service the nodes leave is still there.
    void shutdown();
    const std::string& endReason() const { return endReason_; }

private:
    struct QueuedInput {
        enum class Kind { touch, key, acceleration } kind = Kind::touch;
        TouchPhase phase{};
        int id = 0;
        Vec2 point;
        KeyCode key{};
        Acceleration acc{};
    };
    void deliverInput();
    void stepTransition(double dt);
    void enterScene(Scene& scene);
    void readyScene(Scene& scene);
    void render(bool force = false);

    std::unique_ptr<View> view_;
    Size design_{960, 640};
    bool displayStats_ = false;
    bool accelerometer_ = false;
    Seconds interval_ = 1.0 / 60;
    bool animating_ = true;
    double time_ = 0;
    std::uint64_t frames_ = 0;
    std::vector<QueuedInput> input_;

    std::unique_ptr<Scene> running_;
    std::unique_ptr<Scene> pending_;  // requested, enters next frame
    Seconds pendingFade_ = 0;
    std::uint64_t pendingFrame_ = 0;   // the frame in which the request was made
    std::unique_ptr<Scene> incoming_;  // entered, fading in
    Seconds fadeLength_ = 0;
    double fadeElapsed_ = 0;
    std::function<void(const std::string&)> readyObserver_;

    Renderer* renderer_ = nullptr;
    bool renderEveryFrame_ = false;
    std::vector<DrawItem> drawList_;  // kept from frame to frame
    std::vector<std::function<void(Renderer&)>> afterRender_;

    bool ended_ = false;
    std::string endReason_;
};

// The director of the engine that is alive.
inline Director& director() {
    return ServiceSlot<Director>::get();
}

}  // namespace engine
