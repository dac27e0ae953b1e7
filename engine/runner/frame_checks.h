// FrameChecks: what must hold after every frame of a headless run with --invariants (the monkey
// turns it on): the engine's own rules, then the game's (RunnerHooks::checkFrame). The engine's:
//   - there is always a running scene, and no node of it has a position, scale or rotation that
//     is not a finite number (a NaN would hide an item or pin it where no finger reaches);
//   - a scene switch finishes: the fade through black ends within its 0.5 s and a frame (a switch
//     stuck half way is a frozen game);
//   - the scene answers touches after every switch: once its entry has finished, at least one
//     touch listener receives (a scene whose listeners went with the old one is dead to a child).
// The first failure is returned as a message naming the scene and what broke. Main thread only.
#pragma once

#include <optional>
#include <string>

namespace engine {

class Scene;

class FrameChecks {
public:
    using GameCheck = std::optional<std::string> (*)();
    explicit FrameChecks(GameCheck game = nullptr) : game_(game) {}

    // After a frame; `background`: the app is away, so no frame ran and nothing is checked.
    std::optional<std::string> check(bool background);

    // Frames a switch may take: the 0.5 s fade and one frame more.
    static constexpr long kMaxFadeFrames = 16;

private:
    GameCheck game_;
    const Scene* lastScene_ = nullptr;
    bool wasInTransition_ = false;
    bool checkedOnce_ = false;
    long fadeFrames_ = 0;
};

}  // namespace engine
