// Actions: the concrete things a node can do over time, made with the short free functions at
// the end of this header. Run them with Node::run (action.h).
//
//   hand->run(repeatForever(sequence(moveBy(0.4, {1, -10}), moveBy(0.4, {-1, 10}))));
//   bar->run(sequence(progressTo(2.0, 100), call([] { ... })));
//
// Timed actions (FiniteAction: MoveTo, MoveBy, ScaleTo, FadeTo, Delay, ProgressTo, the easings)
// count elapsed time in Seconds and finish once it reaches their duration (engine::reached of
// time.h); the last step applies the end state exactly and returns the time past the end. A
// duration of zero (or less) finishes in the step that reaches it and returns all of that step's
// time, as Callback does. Sequence starts its next part in the same step with the leftover time, so
// a Delay(1) then a Callback fires in the frame that crosses 1 s and long chains do not drift.
// Spawn runs its parts side by side and finishes with the longest. RepeatForever restarts its part
// with the leftover; a part that takes no time runs once a step, never in a loop. Easings wrap a
// timed action and reshape its progress with a curve of easing.h.
//
// Actions move nodes with Node::placeAt (not traced) and scale them with setScale. Null parts given
// to Sequence, Spawn or RepeatForever are skipped; ProgressTo on a node that is not a ProgressBar
// logs one line and does nothing. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/time.h"
#include "engine/graph/action.h"
#include "engine/graph/easing.h"

namespace engine {

class ProgressBar;

// ---- timed actions ----

// An action with a duration whose effect depends only on its progress t (0 at start, 1 at the end).
class FiniteAction : public Action {
public:
    explicit FiniteAction(Seconds duration) : duration_(duration) {}
    void start(Node* target) override;
    double step(double dt) override;
    bool isDone() const override { return done_; }
    std::unique_ptr<Action> clone() const final { return cloneFinite(); }
    // A fresh copy of the same kind, not started (easings clone what they wrap).
    virtual std::unique_ptr<FiniteAction> cloneFinite() const = 0;
    // Sets the target to its state at progress t (t may leave [0, 1] under an overshooting easing).
    virtual void apply(double t) = 0;
    Seconds duration() const { return duration_; }
    double elapsed() const { return elapsed_; }

private:
    double duration_;
    double elapsed_ = 0;
    bool done_ = false;
};

// Moves the node's position to a point.
class MoveTo : public FiniteAction {
public:
    MoveTo(Seconds duration, Vec2 to) : FiniteAction(duration), to_(to) {}
    void start(Node* target) override;
    void apply(double t) override;
    std::unique_ptr<FiniteAction> cloneFinite() const override {
        return std::make_unique<MoveTo>(duration(), to_);
    }

private:
    Vec2 to_;
    Vec2 from_;
};

// Moves the node by an offset. A position set on the node meanwhile (a drag, a MoveTo) shifts the
// rest of the move with it instead of being undone.
class MoveBy : public FiniteAction {
public:
    MoveBy(Seconds duration, Vec2 delta) : FiniteAction(duration), delta_(delta) {}
    void start(Node* target) override;
    void apply(double t) override;
    std::unique_ptr<FiniteAction> cloneFinite() const override {
        return std::make_unique<MoveBy>(duration(), delta_);
    }

private:
    Vec2 delta_;
    double baseX_ = 0, baseY_ = 0;  // where the move counts from, shifted by outside moves
    Vec2 placed_;                   // the position this action set last
};

// Scales the node to a factor (both axes, or each its own).
class ScaleTo : public FiniteAction {
public:
    ScaleTo(Seconds duration, float sx, float sy) : FiniteAction(duration), toX_(sx), toY_(sy) {}
    void start(Node* target) override;
    void apply(double t) override;
    std::unique_ptr<FiniteAction> cloneFinite() const override {
        return std::make_unique<ScaleTo>(duration(), toX_, toY_);
    }

private:
    float toX_, toY_;
    float fromX_ = 1, fromY_ = 1;
};

// Takes the node's opacity (0..1) to a value.
class FadeTo : public FiniteAction {
public:
    FadeTo(Seconds duration, float opacity) : FiniteAction(duration), to_(opacity) {}
    void start(Node* target) override;
    void apply(double t) override;
    std::unique_ptr<FiniteAction> cloneFinite() const override {
        return std::make_unique<FadeTo>(duration(), to_);
    }

private:
    float to_;
    float from_ = 1;
};

// Waits: takes time, changes nothing.
class Delay : public FiniteAction {
public:
    explicit Delay(Seconds duration) : FiniteAction(duration) {}
    void apply(double) override {}
    std::unique_ptr<FiniteAction> cloneFinite() const override {
        return std::make_unique<Delay>(duration());
    }
};

// Fills a ProgressBar from its current percentage to `percent` (0..100).
class ProgressTo : public FiniteAction {
public:
    ProgressTo(Seconds duration, float percent) : FiniteAction(duration), to_(percent) {}
    void start(Node* target) override;
    void apply(double t) override;
    std::unique_ptr<FiniteAction> cloneFinite() const override {
        return std::make_unique<ProgressTo>(duration(), to_);
    }

private:
    float to_;
    float from_ = 0;
    ProgressBar* bar_ = nullptr;  // null when the target is not a progress bar
};

// ---- easings: a timed action with its progress reshaped by a curve ----

class Ease : public FiniteAction {
public:
    // A null `inner` gives an action that takes no time and does nothing.
    Ease(std::unique_ptr<FiniteAction> inner, easing::Curve curve);
    void start(Node* target) override;
    void apply(double t) override;
    void stop() override;
    std::unique_ptr<FiniteAction> cloneFinite() const override;
    const FiniteAction* inner() const { return inner_.get(); }

private:
    std::unique_ptr<FiniteAction> inner_;
    easing::Curve curve_;
};

// One easing per curve: easeCubicOut(moveTo(0.3, p)).
template <easing::Curve C>
class EaseWith : public Ease {
public:
    explicit EaseWith(std::unique_ptr<FiniteAction> inner) : Ease(std::move(inner), C) {}
};

using EaseCubicIn = EaseWith<&easing::cubicIn>;
using EaseCubicOut = EaseWith<&easing::cubicOut>;
using EaseCubicInOut = EaseWith<&easing::cubicInOut>;
using EaseBackInOut = EaseWith<&easing::backInOut>;

// ---- instant and composite actions ----

// Calls a function once, in the step that reaches it. The function may stop this action or the
// sequence around it, and remove or destroy the target.
class Callback : public Action {
public:
    explicit Callback(std::function<void()> fn) : fn_(std::move(fn)) {}
    void start(Node* target) override;
    double step(double dt) override;
    bool isDone() const override { return done_; }
    std::unique_ptr<Action> clone() const override { return std::make_unique<Callback>(fn_); }

private:
    std::function<void()> fn_;
    bool done_ = false;
};

// Runs its parts one after the other; each part starts in the step that finishes the one before.
class Sequence : public Action {
public:
    explicit Sequence(std::vector<std::unique_ptr<Action>> parts);
    void start(Node* target) override;
    double step(double dt) override;
    bool isDone() const override { return current_ >= parts_.size(); }
    std::unique_ptr<Action> clone() const override;
    void stop() override;

private:
    std::vector<std::unique_ptr<Action>> parts_;
    std::size_t current_ = 0;
};

// Runs its parts side by side, all started together; done when the last one is.
class Spawn : public Action {
public:
    explicit Spawn(std::vector<std::unique_ptr<Action>> parts);
    void start(Node* target) override;
    double step(double dt) override;
    bool isDone() const override;
    std::unique_ptr<Action> clone() const override;
    void stop() override;

private:
    std::vector<std::unique_ptr<Action>> parts_;
};

// Runs its part again and again, until stopped. A null part gives an action that never does
// anything (and never finishes).
class RepeatForever : public Action {
public:
    explicit RepeatForever(std::unique_ptr<Action> part) : part_(std::move(part)) {}
    void start(Node* target) override;
    double step(double dt) override;
    bool isDone() const override { return false; }
    std::unique_ptr<Action> clone() const override;
    void stop() override;

private:
    std::unique_ptr<Action> part_;
};

// ---- making actions ----

inline std::unique_ptr<MoveTo> moveTo(Seconds duration, Vec2 to) {
    return std::make_unique<MoveTo>(duration, to);
}
inline std::unique_ptr<MoveBy> moveBy(Seconds duration, Vec2 delta) {
    return std::make_unique<MoveBy>(duration, delta);
}
inline std::unique_ptr<ScaleTo> scaleTo(Seconds duration, float s) {
    return std::make_unique<ScaleTo>(duration, s, s);
}
inline std::unique_ptr<ScaleTo> scaleTo(Seconds duration, float sx, float sy) {
    return std::make_unique<ScaleTo>(duration, sx, sy);
}
inline std::unique_ptr<FadeTo> fadeTo(Seconds duration, float opacity) {
    return std::make_unique<FadeTo>(duration, opacity);
}
inline std::unique_ptr<Delay> delay(Seconds duration) {
    return std::make_unique<Delay>(duration);
}
inline std::unique_ptr<ProgressTo> progressTo(Seconds duration, float percent) {
    return std::make_unique<ProgressTo>(duration, percent);
}
inline std::unique_ptr<Callback> call(std::function<void()> fn) {
    return std::make_unique<Callback>(std::move(fn));
}
inline std::unique_ptr<FiniteAction> easeCubicIn(std::unique_ptr<FiniteAction> inner) {
    return std::make_unique<EaseCubicIn>(std::move(inner));
}
inline std::unique_ptr<FiniteAction> easeCubicOut(std::unique_ptr<FiniteAction> inner) {
    return std::make_unique<EaseCubicOut>(std::move(inner));
}
inline std::unique_ptr<FiniteAction> easeCubicInOut(std::unique_ptr<FiniteAction> inner) {
    return std::make_unique<EaseCubicInOut>(std::move(inner));
}
inline std::unique_ptr<FiniteAction> easeBackInOut(std::unique_ptr<FiniteAction> inner) {
    return std::make_unique<EaseBackInOut>(std::move(inner));
}
inline std::unique_ptr<Sequence> sequence(std::vector<std::unique_ptr<Action>> parts) {
    return std::make_unique<Sequence>(std::move(parts));
}
template <class... A>
std::unique_ptr<Sequence> sequence(std::unique_ptr<A>... parts) {
    std::vector<std::unique_ptr<Action>> list;
    (list.push_back(std::move(parts)), ...);
    return sequence(std::move(list));
}
inline std::unique_ptr<Spawn> spawn(std::vector<std::unique_ptr<Action>> parts) {
    return std::make_unique<Spawn>(std::move(parts));
}
template <class... A>
std::unique_ptr<Spawn> spawn(std::unique_ptr<A>... parts) {
    std::vector<std::unique_ptr<Action>> list;
    (list.push_back(std::move(parts)), ...);
    return spawn(std::move(list));
}
inline std::unique_ptr<RepeatForever> repeatForever(std::unique_ptr<Action> part) {
    return std::make_unique<RepeatForever>(std::move(part));
}

}  // namespace engine
