#include "engine/content/timeline.h"

#include "engine/core/time.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/easing.h"
#include "engine/graph/node.h"
#include "engine/graph/scene_graph.h"
#include "engine/graph/sprite.h"

namespace engine {

namespace {

// Frames summed from float frame times land a hair either side of a whole frame: within this,
// the frame counts as reached.

easing::Curve curveOf(Interpolation interpolation) {
    switch (interpolation) {
        case Interpolation::step:
        case Interpolation::linear:
            return &easing::linear;
        case Interpolation::cubicIn:
            return &easing::cubicIn;
        case Interpolation::cubicOut:
            return &easing::cubicOut;
        case Interpolation::cubicInOut:
            return &easing::cubicInOut;
        case Interpolation::backInOut:
            return &easing::backInOut;
    }
    return &easing::linear;
}

float mix(float a, float b, double t) {
    return static_cast<float>(a + (static_cast<double>(b) - a) * t);
}

Vec2 mix(Vec2 a, Vec2 b, double t) {
    return {mix(a.x, b.x, t), mix(a.y, b.y, t)};
}

// Sets the track's property on `node` to its value at `frame`.
void applyTrack(const Track& track, Node& node, double frame) {
    const std::vector<Keyframe>& keys = track.keys;
    if (keys.empty()) return;
    // The last key at or before the frame, and the one after it (null past the last key).
    const auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                       [](double f, const Keyframe& k) { return f < k.frame; });
    const Keyframe& from = next == keys.begin() ? keys.front() : *(next - 1);
    const Keyframe* to = next == keys.begin() || next == keys.end() ? nullptr : &*next;
    const bool held = !to || from.interpolation == Interpolation::step ||
                      track.property == TrackProperty::visible ||
                      track.property == TrackProperty::image;
    const double t =
        held ? 0 : curveOf(from.interpolation)((frame - from.frame) / (to->frame - from.frame));

    switch (track.property) {
        case TrackProperty::position:
        case TrackProperty::scale: {
            const Vec2* a = std::get_if<Vec2>(&from.value);
            const Vec2* b = to ? std::get_if<Vec2>(&to->value) : nullptr;
            if (!a) return;
            const Vec2 v = b && !held ? mix(*a, *b, t) : *a;
            if (track.property == TrackProperty::position) {
                node.placeAt(v);
            } else {
                node.setScale(v.x, v.y);
            }
            return;
        }
        case TrackProperty::rotation:
        case TrackProperty::opacity: {
            const float* a = std::get_if<float>(&from.value);
            const float* b = to ? std::get_if<float>(&to->value) : nullptr;
            if (!a) return;
            const float v = b && !held ? mix(*a, *b, t) : *a;
            if (track.property == TrackProperty::rotation) {
                node.setRotation(v);
            } else {
                node.setOpacity(std::clamp(v, 0.0f, 1.0f));  // an overshooting curve stays in range
            }
            return;
        }
        case TrackProperty::visible:
            if (const bool* v = std::get_if<bool>(&from.value)) node.applyVisible(*v);
            return;
        case TrackProperty::image: {
            const std::string* v = std::get_if<std::string>(&from.value);
            auto* sprite = dynamic_cast<Sprite*>(&node);
            // Only a change goes to the texture cache: a playing timeline applies every frame.
            if (v && sprite && sprite->imageName() != *v) sprite->setImage(*v);
            return;
        }
    }
}

// Whether the track's keys reach into frames a..b: its first key is not after b and its last not
// before a.
bool reaches(const Track& track, int a, int b) {
    return !track.keys.empty() && track.keys.front().frame <= b && track.keys.back().frame >= a;
}

}  // namespace

Timeline::Timeline(TimelineData data) : data_(std::move(data)) {}

void Timeline::play(const std::string& name, bool loop) {
    const auto it = std::find_if(data_.animations.begin(), data_.animations.end(),
                                 [&](const Animation& a) { return a.name == name; });
    if (it == data_.animations.end()) {
        log("timeline %s: no animation \"%s\"", data_.file.c_str(), name.c_str());
        return;
    }
    engine::trace().emit("anim", {{"timeline", data_.file}, {"name", name}, {"loop", loop}});
    current_ = static_cast<int>(it - data_.animations.begin());
    loop_ = loop;
    playing_ = true;
    placed_ = true;
    frame_ = it->start;
    // It starts now: the time already counted for this frame (or the rest of a walk) is not its.
    firstStep_ = engine::actions().firstStepForNew();
    apply(frame_, &*it);
}

void Timeline::gotoFrameAndPause(int frame) {
    engine::trace().emit("frame", {{"timeline", data_.file}, {"frame", frame}});
    playing_ = false;
    placed_ = true;
    frame_ = frame;
    apply(frame_, nullptr);
}

int Timeline::currentFrame() const {
    return static_cast<int>(std::floor(frame_ + roundingSlack(frame_)));
}

const Animation* Timeline::currentAnimation() const {
    return current_ < 0 ? nullptr : &data_.animations[static_cast<std::size_t>(current_)];
}

bool Timeline::hasAnimation(const std::string& name) const {
    return animation(name) != nullptr;
}

const Animation* Timeline::animation(const std::string& name) const {
    for (const Animation& a : data_.animations) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

void Timeline::start(Node* target) {
    Action::start(target);
    if (placed_) apply(frame_, playing_ ? currentAnimation() : nullptr);
}

double Timeline::step(double dt) {
    const Animation* a = currentAnimation();
    if (!playing_ || stopped_ || !a) return 0;
    if (engine::actions().serial() < firstStep_) return 0;
    frame_ += dt * data_.fps;
    if (reached(frame_, a->end)) {
        const double length = a->end - a->start;
        if (!loop_) {
            frame_ = a->end;  // exactly: the last frame's values, not a hair past them
            playing_ = false;
        } else if (length <= 0) {
            frame_ = a->start;
        } else {
            // Keep the part past the end, so that a loop does not lose time at each turn.
            frame_ = a->start + std::fmod(std::max(0.0, frame_ - a->end), length);
            if (reached(frame_, a->end)) frame_ = a->start;
        }
    }
    apply(frame_, a);
    return 0;
}

std::unique_ptr<Action> Timeline::clone() const {
    return std::make_unique<Timeline>(data_);
}

void Timeline::apply(double frame, const Animation* playing) {
    if (!target_) return;
    // Tracks find their node by name again whenever the tree has changed since they last did: a
    // node may have come, gone or been renamed, and a pointer kept from before could outlive its
    // node (nodes are taken out, and so counted, before they go).
    const SceneGraph* graph = ServiceSlot<SceneGraph>::find();
    const bool known = graph && resolvedFor_ == target_ && resolvedAt_ == graph->treeVersion() &&
                       resolved_.size() == data_.tracks.size();
    if (!known) {
        resolved_.clear();
        for (const Track& track : data_.tracks)
            resolved_.push_back(track.node.empty() ? target_ : target_->findByName(track.node));
        resolvedFor_ = graph ? target_ : nullptr;
        resolvedAt_ = graph ? graph->treeVersion() : 0;
    }
    for (std::size_t i = 0; i < data_.tracks.size(); ++i) {
        const Track& track = data_.tracks[i];
        // A playing animation moves only what it is about: a property keyed nowhere in its range
        // is left to whoever set it (a finger dragging the node, game code).
        if (playing && !reaches(track, playing->start, playing->end)) continue;
        if (Node* node = resolved_[i]) applyTrack(track, *node, frame);
    }
}

Timeline* runTimeline(Node& node, std::unique_ptr<Timeline> timeline) {
    if (!timeline) return nullptr;
    return static_cast<Timeline*>(node.run(std::move(timeline)));
}

}  // namespace engine
