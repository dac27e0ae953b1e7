/*
 * Implements the actions as a tree that passes time downwards and leftover time back up. Timed
 * actions share FiniteAction::step(), which turns elapsed time into progress and hands it to each
 * kind's apply(). Composites start and step their parts themselves and use the returned leftover
 * to go on within the same step. Since start() resets progress, a part can be run again, and
 * stop() reaches each part so that a step in progress ends early.
 */
#include "engine/graph/actions.h"

#include "engine/core/time.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/graph/node.h"
#include "engine/graph/progress_bar.h"

namespace engine {

namespace {
// Computed in double and narrowed once at the end. A t outside 0 to 1 extrapolates: from 10 to 20,
// t = 1.1 gives 21.
float lerp(float from, float to, double t) {
    return static_cast<float>(from + (static_cast<double>(to) - from) * t);
}

// Sequence and Spawn filter their parts here once, so their other methods use them without null
// checks.
std::vector<std::unique_ptr<Action>> withoutNulls(std::vector<std::unique_ptr<Action>> parts) {
    std::erase_if(parts, [](const std::unique_ptr<Action>& p) { return !p; });
    return parts;
}

std::vector<std::unique_ptr<Action>> cloneAll(const std::vector<std::unique_ptr<Action>>& parts) {
    std::vector<std::unique_ptr<Action>> out;
    out.reserve(parts.size());
    for (const auto& p : parts) out.push_back(p->clone());
    return out;
}
}  // namespace

// ---- FiniteAction ----

void FiniteAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0;
    done_ = false;
}

// A negative dt counts as 0. With a duration of 0.5 and 0.4 elapsed, a step of 0.2 reaches 0.6,
// applies the end state and returns about 0.1.
double FiniteAction::step(double dt) {
    if (stopped_) return 0;
    if (done_) return dt;
    elapsed_ += std::max(dt, 0.0);
    const double duration = std::max(duration_, 0.0);
    if (reached(elapsed_, duration)) {
        done_ = true;
        apply(1.0);
        // Clamped because reached() may be true a hair before the duration, which would make the
        // leftover negative.
        return std::max(elapsed_ - duration, 0.0);
    }
    // A duration of 0 is always reached above, so this never divides by zero.
    apply(elapsed_ / duration);
    return 0;
}

// ---- MoveTo, MoveBy, ScaleTo, ProgressTo ----

void MoveTo::start(Node* target) {
    // The start point is read here, not at construction, so a move later in a sequence sets off
    // from where the node is by then.
    FiniteAction::start(target);
    from_ = target->position();
}

void MoveTo::apply(double t) {
    target_->placeAt({lerp(from_.x, to_.x, t), lerp(from_.y, to_.y, t)});
}

void MoveBy::start(Node* target) {
    FiniteAction::start(target);
    placed_ = target->position();
    baseX_ = placed_.x;
    baseY_ = placed_.y;
}

void MoveBy::apply(double t) {
    // Whatever moved the node since our last step moves the rest of the swing along with it.
    const Vec2 now = target_->position();
    // Example: a move by 10 from x = 0 has placed the node at 5 when a drag puts it at 25. The
    // base becomes 20, and the move ends at 30.
    baseX_ += static_cast<double>(now.x) - placed_.x;
    baseY_ += static_cast<double>(now.y) - placed_.y;
    placed_ = {static_cast<float>(baseX_ + delta_.x * t),
               static_cast<float>(baseY_ + delta_.y * t)};
    target_->placeAt(placed_);
}

void ScaleTo::start(Node* target) {
    FiniteAction::start(target);
    fromX_ = target->scaleX();
    fromY_ = target->scaleY();
}

void ScaleTo::apply(double t) {
    target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
}

void FadeTo::start(Node* target) {
    FiniteAction::start(target);
    from_ = target->opacity();
}

void FadeTo::apply(double t) {
    target_->setOpacity(lerp(from_, to_, t));
}

// On a node that is not a progress bar the action still takes its full duration, so the parts
// after it in a sequence keep their timing.
void ProgressTo::start(Node* target) {
    FiniteAction::start(target);
    bar_ = dynamic_cast<ProgressBar*>(target);
    if (!bar_) {
        log("ProgressTo: node '%s' is not a progress bar; nothing to fill", target->name().c_str());
        return;
    }
    from_ = bar_->percentage();
}

void ProgressTo::apply(double t) {
    if (bar_) bar_->setPercentage(lerp(from_, to_, t));
}

// ---- Ease ----

Ease::Ease(std::unique_ptr<FiniteAction> inner, easing::Curve curve)
    : FiniteAction(inner ? inner->duration() : 0), inner_(std::move(inner)), curve_(curve) {}

// The inner action is started so that it reads its start values, but it is never stepped: the Ease
// keeps the time and calls only the inner apply().
void Ease::start(Node* target) {
    FiniteAction::start(target);
    if (inner_) inner_->start(target);
}

void Ease::apply(double t) {
    // The curve maps 1 to 1, but a rounding error there would leave the end state a hair off.
    if (inner_) inner_->apply(t >= 1.0 ? 1.0 : curve_(t));
}

void Ease::stop() {
    FiniteAction::stop();
    if (inner_) inner_->stop();
}

std::unique_ptr<FiniteAction> Ease::cloneFinite() const {
    return std::make_unique<Ease>(inner_ ? inner_->cloneFinite() : nullptr, curve_);
}

// ---- Callback ----

void Callback::start(Node* target) {
    Action::start(target);
    // Reset so that a repeat calls the function again on each round.
    done_ = false;
}

double Callback::step(double dt) {
    if (stopped_) return 0;
    if (done_) return dt;
    // Done before the call: the function may stop or restart things that look at this action.
    done_ = true;
    if (fn_) fn_();
    // The whole dt is handed on, since a call takes no time; no member is read after the function
    // has run.
    return dt;
}

// ---- Sequence ----

Sequence::Sequence(std::vector<std::unique_ptr<Action>> parts)
    : parts_(withoutNulls(std::move(parts))) {}

void Sequence::start(Node* target) {
    Action::start(target);
    current_ = 0;
    if (!parts_.empty()) parts_[0]->start(target);
}

// Example: a delay of 0.2 and a move of 0.4 get a step of 0.5. The delay returns 0.3, the move
// starts and uses that 0.3, and the step returns 0. An empty or finished sequence returns dt
// whole.
double Sequence::step(double dt) {
    while (!stopped_ && current_ < parts_.size()) {
        Action& part = *parts_[current_];
        const double left = part.step(dt);
        // The part may have run code that stopped us or destroyed the target: touch nothing more.
        if (stopped_ || !part.isDone()) return 0;
        if (++current_ == parts_.size()) return left;
        // Started even when no time is left, so a callback next in line still fires in this step.
        parts_[current_]->start(target_);
        dt = left;
    }
    return stopped_ ? 0 : dt;
}

std::unique_ptr<Action> Sequence::clone() const {
    return std::make_unique<Sequence>(cloneAll(parts_));
}

void Sequence::stop() {
    Action::stop();
    for (auto& p : parts_) p->stop();
}

// ---- Spawn ----

Spawn::Spawn(std::vector<std::unique_ptr<Action>> parts) : parts_(withoutNulls(std::move(parts))) {}

void Spawn::start(Node* target) {
    Action::start(target);
    for (auto& p : parts_) p->start(target);
}

// Example: parts of 0.2 and 0.5 get two steps of 0.3. The first step ends the short part but
// returns 0, as the other still runs; the second ends the long part and returns about 0.1.
double Spawn::step(double dt) {
    if (stopped_) return 0;
    // The spawn ends with its longest part: the smallest leftover of the parts finishing now.
    double left = dt;
    bool running = false;
    for (auto& p : parts_) {
        if (p->isDone()) continue;
        const double l = p->step(dt);
        if (stopped_) return 0;
        if (p->isDone()) {
            left = std::min(left, l);
        } else {
            running = true;
        }
    }
    return running ? 0 : left;
}

// True for a spawn without parts, which therefore takes no time.
bool Spawn::isDone() const {
    return std::all_of(parts_.begin(), parts_.end(), [](const auto& p) { return p->isDone(); });
}

std::unique_ptr<Action> Spawn::clone() const {
    return std::make_unique<Spawn>(cloneAll(parts_));
}

void Spawn::stop() {
    Action::stop();
    for (auto& p : parts_) p->stop();
}

// ---- RepeatForever ----

void RepeatForever::start(Node* target) {
    Action::start(target);
    if (part_) part_->start(target);
}

// Example: a part of 0.4 in a step of 1.0 finishes twice, leaving 0.6 and then 0.2, and its third
// round starts with that 0.2.
double RepeatForever::step(double dt) {
    if (!part_) return 0;
    while (!stopped_) {
        const double left = part_->step(dt);
        if (stopped_ || !part_->isDone()) return 0;
        // Restarted before the check below, so the part is ready for the next step even when this
        // one ends here.
        part_->start(target_);
        // A part that used no time would run forever within this step: once a step is enough.
        if (reached(0, dt - left)) return 0;
        dt = left;
    }
    return 0;
}

std::unique_ptr<Action> RepeatForever::clone() const {
    return std::make_unique<RepeatForever>(part_ ? part_->clone() : nullptr);
}

void RepeatForever::stop() {
    Action::stop();
    if (part_) part_->stop();
}

}  // namespace engine
