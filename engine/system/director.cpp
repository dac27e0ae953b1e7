/*
 * Collects input between frames, then runs each frame as a fixed sequence that delivers it,
 * advances the game, moves a scene change forward and draws. A faded scene change passes through
 * three owners: pending_ holds the request, incoming_ the scene that has entered and is fading in,
 * and running_ the current scene. Input is dropped while either of the first two is set. The frame
 * counter keeps a request from taking effect in the frame that made it, and ended_ cuts a frame
 * short after its input.
 */
#include "engine/system/director.h"

#include <string>

#include "engine/core/letterbox.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/graph/action.h"
#include "engine/graph/draw_list.h"
#include "engine/graph/scene.h"
#include "engine/graph/scene_graph.h"
#include "engine/graph/scheduler.h"
#include "engine/render/renderer.h"
#include "engine/render/screen_capture.h"
#include "engine/render/surface.h"
#include "engine/system/engine.h"

namespace engine {

namespace {

const char* phaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::began:
            return "began";
        case TouchPhase::moved:
            return "moved";
        case TouchPhase::ended:
            return "ended";
        case TouchPhase::cancelled:
            return "cancelled";
    }
    return "?";
}

const char* traceKeyName(KeyCode key) {
    switch (key) {
        case KeyCode::Back:
            return "back";
        case KeyCode::Backspace:
            return "backspace";
        case KeyCode::Enter:
            return "enter";
        case KeyCode::Space:
            return "space";
        case KeyCode::Unknown:
            break;
    }
    return "unknown";
}
}  // namespace

void Director::setDesignResolution(Size design, ResolutionPolicy) {
    design_ = design;
    engine::sceneGraph().setSceneSize(design);
}

Vec2 Director::frameToDesign(Vec2 pixel) const {
    // Without a view the design size stands in for the frame size.
    return outputToDesign(pixel, view_ ? view_->frameSize : design_, design_);
}

void Director::queueTouch(TouchPhase phase, int id, Vec2 designPoint) {
    QueuedInput in;
    in.kind = QueuedInput::Kind::touch;
    in.phase = phase;
    in.id = id;
    in.point = designPoint;
    input_.push_back(in);
}

void Director::queueKey(KeyCode key) {
    QueuedInput in;
    in.kind = QueuedInput::Kind::key;
    in.key = key;
    input_.push_back(in);
}

void Director::queueAcceleration(const Acceleration& acc) {
    QueuedInput in;
    in.kind = QueuedInput::Kind::acceleration;
    in.acc = acc;
    input_.push_back(in);
}

void Director::deliverInput() {
    // The queue is moved out before the loop, so a handler that queues more input adds to the
    // fresh input_ for the next frame and does not disturb the vector being walked.
    auto queued = std::move(input_);
    input_.clear();
    auto& events = engine::events();
    // The test is repeated for each event because an earlier handler may have requested a scene or
    // ended the run; the events after it are then dropped.
    for (const QueuedInput& in : queued) {
        // No input reaches either scene while a fade runs: dropped, not delayed.
        if (inTransition() || ended_) continue;
        switch (in.kind) {
            case QueuedInput::Kind::touch:
                engine::trace().emit("touch", {{"phase", phaseName(in.phase)},
                                               {"x", in.point.x},
                                               {"y", in.point.y},
                                               {"id", in.id}});
                switch (in.phase) {
                    case TouchPhase::began:
                        events.touchBegan(in.id, in.point);
                        break;
                    case TouchPhase::moved:
                        events.touchMoved(in.id, in.point);
                        break;
                    case TouchPhase::ended:
                        events.touchEnded(in.id, in.point);
                        break;
                    case TouchPhase::cancelled:
                        events.touchCancelled(in.id, in.point);
                        break;
                }
                break;
            case QueuedInput::Kind::key:
                engine::trace().emit("key", {{"key", traceKeyName(in.key)}});
                events.keyReleased(in.key);
                break;
            case QueuedInput::Kind::acceleration:
                events.acceleration(in.acc);
                break;
        }
    }
}

void Director::frame(double dt) {
    time_ += dt;
    ++frames_;
    // The trace gets the new time before any work, so what this frame emits carries this frame's
    // time.
    engine::trace().setTime(time_);
    engine::actions().beginFrame();
    deliverInput();
    if (ended_) {  // a handler ended the run: no game code runs after it
        // The handler may have removed nodes before ending the run, so they are still collected on
        // this early way out.
        Node::collectRemoved();
        return;
    }
    engine::scheduler().runPosted();
    engine::capture().runCompletions();
    engine::actions().update(dt);
    engine::scheduler().update(dt);
    // Actions and updates have already run, so a scene that enters here is drawn in this frame but
    // first advanced in the next.
    stepTransition(dt);
    render();
    Node::collectRemoved();
}

void Director::advanceClock(double dt) {
    // frames_ stays as it is and queued input keeps waiting for the next real frame.
    time_ += dt;
    engine::trace().setTime(time_);
}

void Director::enterScene(Scene& scene) {
    engine::trace().emit("enter", {{"scene", std::string(scene.className())}});
    scene.onEnter();
}

void Director::readyScene(Scene& scene) {
    // An owned copy, so the observer gets the name without the scene being touched again after
    // onReady().
    const std::string name(scene.className());
    engine::trace().emit("ready", {{"scene", name}});
    scene.onReady();
    if (readyObserver_) readyObserver_(name);
}

void Director::runWithScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    engine::trace().emit("scene", {{"to", std::string(scene->className())}, {"fade", 0}});
    // Stored before onEnter(), so code there that asks for runningScene() gets the new scene.
    running_ = std::move(scene);
    enterScene(*running_);
    readyScene(*running_);
}

void Director::replaceScene(std::unique_ptr<Scene> scene, Seconds fadeSeconds) {
    if (!scene) return;
    if (!running_) {
        runWithScene(std::move(scene));
        return;
    }
    engine::trace().emit("scene", {{"to", std::string(scene->className())}, {"fade", fadeSeconds}});
    // A second request before the first has entered replaces it; the dropped scene never ran.
    pending_ = std::move(scene);
    pendingFade_ = fadeSeconds;
    // Made in frame 10, a request waits through that frame's transition step, as 10 > 10 is false,
    // and enters in frame 11. If a fade is still running, it waits for that to finish first.
    pendingFrame_ = frames_;
}

void Director::replaceSceneNow(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    engine::trace().emit("scene", {{"to", std::string(scene->className())}, {"fade", 0}});
    pending_.reset();
    incoming_.reset();
    // The old scene stays alive through the new one's onEnter(), and its own onExit() already sees
    // the new scene as the running one.
    std::unique_ptr<Scene> old = std::move(running_);
    running_ = std::move(scene);
    enterScene(*running_);
    if (old) old->onExit();
    old.reset();
    readyScene(*running_);
}

void Director::stepTransition(double dt) {
    if (incoming_) {
        // With a 0.5 s fade and frames of 0.125 s, the scene enters at elapsed 0 and the switch
        // comes four frames later.
        fadeElapsed_ += dt;
        if (!reached(fadeElapsed_, fadeLength_)) return;
        std::unique_ptr<Scene> old = std::move(running_);
        // The move empties incoming_, so input is accepted again from here on unless another
        // request is pending.
        running_ = std::move(incoming_);
        if (old) old->onExit();
        old.reset();
        readyScene(*running_);
        return;
    }
    // A request made during this frame takes effect at the next one.
    if (pending_ && frames_ > pendingFrame_) {
        incoming_ = std::move(pending_);
        fadeLength_ = pendingFade_;
        fadeElapsed_ = 0;
        enterScene(*incoming_);
        // A fade of zero or less has nothing to wait for: the second call takes the incoming_
        // branch and completes the switch in this frame.
        if (fadeLength_ <= 0) stepTransition(0);
    }
}

void Director::setRenderer(Renderer* renderer, bool renderEveryFrame) {
    // Only the pointer is kept, so the renderer must outlive its use here or be replaced with null
    // first.
    renderer_ = renderer;
    renderEveryFrame_ = renderEveryFrame;
}

void Director::afterNextRender(std::function<void(Renderer&)> callback) {
    afterRender_.push_back(std::move(callback));
}

void Director::render(bool force) {
    // Callbacks waiting in afterRender_ stay queued until there is a renderer.
    if (!renderer_) return;
    auto& capture = engine::capture();
    if (!force && !renderEveryFrame_ && afterRender_.empty() && !capture.pending()) return;
    renderer_->beginFrame();
    // Fade through black: the old scene darkens over the first half, the new one brightens over
    // the second half.
    float black = 0;
    const Scene* shown = running_.get();
    if (incoming_ && fadeLength_ > 0) {
        // For a 0.5 s fade, 0.125 s gives p 0.25 and half black over the old scene; 0.25 s gives
        // full black, which hides the change to the new scene; 0.375 s gives half black over the
        // new one.
        const double p = fadeElapsed_ / fadeLength_;
        if (p < 0.5) {
            black = static_cast<float>(p * 2);
        } else {
            shown = incoming_.get();
            black = static_cast<float>(2 - p * 2);
        }
    }
    if (shown) drawTree(*renderer_, *shown, drawList_);
    if (black > 0) renderer_->fillScreen({0, 0, 0, black});
    // Moved out first, so a callback that registers another one gets it run after the next render,
    // not in this loop.
    auto callbacks = std::move(afterRender_);
    afterRender_.clear();
    for (auto& cb : callbacks) cb(*renderer_);
    if (capture.pending()) capture.captureFrame(renderer_->readPixels());  // hands the pixels over
    renderer_->endFrame();
}

void Director::end(std::string reason) {
    // The first call wins; a later reason is ignored.
    if (ended_) return;
    ended_ = true;
    endReason_ = std::move(reason);
    engine::events().stopDispatch();
}

Director::~Director() {
    // Harmless after an earlier shutdown(), which leaves the queue and the scene pointers empty.
    shutdown();
}

void Director::shutdown() {
    input_.clear();
    pending_.reset();
    incoming_.reset();
    // running_ is still set during onExit(), so the scene can find itself through the director.
    if (running_) running_->onExit();
    running_.reset();
    Node::collectRemoved();
}

}  // namespace engine
