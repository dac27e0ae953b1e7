// PhysicsWorld: the little physics the game asks for: static edge-box bodies around the screen and
// a contact listener that may accept or reject contacts. Nothing in the game moves under physics,
// so the world holds static bodies only; contacts are tested between bodies whose edges overlap.
//
//   world.addEdgeBox({.box = {{0, 0}, visible}, .material = {0.1f, 0.5f, 0.5f}, .border = 3});
//   world.setContactListener([](const Contact&) { return false; });
// Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

struct PhysicsMaterial {
    float density = 0.1f;
    float restitution = 0.5f;
    float friction = 0.5f;
};

struct EdgeBoxDef {
    Rect box;  // the rectangle whose four edges form the body
    PhysicsMaterial material;
    float border = 1;  // edge thickness in design units
};

struct PhysicsBody {
    int id = 0;
    EdgeBoxDef def;
};

struct Contact {
    const PhysicsBody* a = nullptr;
    const PhysicsBody* b = nullptr;
};

class PhysicsWorld {
public:
    // Returns the new body's id.
    int addEdgeBox(const EdgeBoxDef& def);
    // Removes a body; an unknown id is ignored.
    void removeBody(int id);
    const std::vector<PhysicsBody>& bodies() const { return bodies_; }
    // Called for each new contact; returning false rejects it.
    void setContactListener(std::function<bool(const Contact&)> onContactBegin) {
        onContactBegin_ = std::move(onContactBegin);
    }
    bool hasContactListener() const { return static_cast<bool>(onContactBegin_); }
    // Finds pairs of bodies whose edges touch and asks the listener; returns the accepted count.
    int step();

private:
    std::vector<PhysicsBody> bodies_;
    std::function<bool(const Contact&)> onContactBegin_;
    int nextId_ = 1;
};

}  // namespace engine
