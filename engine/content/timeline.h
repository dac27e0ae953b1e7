// Timeline: the keyframe animation of a layout document, run on the node tree loaded from the same
// document (or from an embedded one). Named animations are frame ranges; tracks key a property of a
// node (position, scale, rotation, visibility, opacity, image) with step, linear or eased
// interpolation between keyframes.
//
//   auto tree = engine::loadLayout("mainScene.csb");
//   auto* timeline = engine::runTimeline(*tree, engine::loadTimeline("mainScene.csb"));
//   timeline->gotoFrameAndPause(0);              // every track applied at frame 0: "frame" traced
//   timeline->play("charactersInAnim", false);   // "anim" traced; stops the one that ran
//
// Going to a frame sets every tracked property; playing an animation sets only those whose keys
// reach into its range, so that an animation moves only what it is about (a node dragged by a
// finger while another node's animation plays stays under the finger).
// A timeline is an action of the node it runs on: it advances with the frame clock while that node
// is running and goes when the node goes. Playing once stops on the animation's last frame; looping
// wraps to its first. An unknown animation name does nothing but log a line. A timeline loaded from
// a missing or malformed document is empty (no animations): every call is then harmless. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/graph/action.h"

namespace engine {

class Node;

// How a keyframe's value leads to the next keyframe's.
enum class Interpolation { step, linear, cubicIn, cubicOut, cubicInOut, backInOut };

enum class TrackProperty { position, scale, rotation, visible, opacity, image };

struct Keyframe {
    int frame = 0;
    // position and scale: Vec2; rotation and opacity: float; visible: bool; image: string.
    std::variant<Vec2, float, bool, std::string> value;
    Interpolation interpolation = Interpolation::linear;  // towards the next keyframe
};

struct Track {
    std::string node;  // a name under the timeline's node (depth first); "" for that node itself
    TrackProperty property = TrackProperty::position;
    std::vector<Keyframe> keys{};  // sorted by frame
};

struct Animation {
    std::string name;
    int start = 0;  // first frame
    int end = 0;    // last frame, included
};

struct TimelineData {
    std::string file;  // the layout file it came from, as the game named it
    float fps = 30;
    int frameCount = 0;  // frames 0 .. frameCount - 1
    std::vector<Animation> animations{};
    std::vector<Track> tracks{};
};

class Timeline : public Action {
public:
    explicit Timeline(TimelineData data);

    // Plays a named animation from its first frame; stops the one that ran. Traced as "anim".
    // While it plays, only the tracks with keys within its range (or on both sides of it) are
    // applied; the others leave their property alone.
    void play(const std::string& name, bool loop);
    // Applies every track at `frame` and stops playing. Traced as "frame".
    void gotoFrameAndPause(int frame);
    bool isPlaying() const { return playing_; }
    // The frame the timeline is on (the whole part while playing).
    int currentFrame() const;
    // The frame the timeline is on, fractional while playing.
    double framePosition() const { return frame_; }
    // The animation playing or last played; null before any.
    const Animation* currentAnimation() const;
    bool hasAnimation(const std::string& name) const;
    const Animation* animation(const std::string& name) const;
    const TimelineData& data() const { return data_; }
    const std::string& file() const { return data_.file; }

    // Action: advances the playing animation; never done. Starting applies the frame the timeline
    // was put on before it ran (by play or gotoFrameAndPause), if any.
    void start(Node* target) override;
    double step(double dt) override;
    bool isDone() const override { return false; }
    std::unique_ptr<Action> clone() const override;

private:
    // Sets each track's property to its value at `frame` (tracks whose node is missing skipped):
    // every track, or while `playing` runs only those whose keys reach into its range.
    void apply(double frame, const Animation* playing);

    // Each track's node as last looked up, valid while the scene graph's tree version is
    // `resolvedAt_` (a lookup by name walks the whole tree, for every track at every frame).
    std::vector<Node*> resolved_;
    std::uint64_t resolvedAt_ = 0;
    const Node* resolvedFor_ = nullptr;

    TimelineData data_;
    int current_ = -1;  // the animation playing or last played, by index into data_.animations
    bool loop_ = false;
    bool playing_ = false;
    bool placed_ = false;  // play or gotoFrameAndPause has put the timeline on a frame
    double frame_ = 0;
    std::uint64_t firstStep_ = 0;  // the action update that advances it first after play()     //
                                   // current frame, fractional while playing
};

// Runs `timeline` on `node` (as its action) and returns it; null if either is null.
Timeline* runTimeline(Node& node, std::unique_ptr<Timeline> timeline);

}  // namespace engine
