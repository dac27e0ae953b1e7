// EdgeBoxNode: a plain node carrying a static edge-box body. While the node is in a running scene
// with a physics world, the body is part of that world; it leaves the world with the node.
//
//   auto border = std::make_unique<engine::EdgeBoxNode>(engine::EdgeBoxDef{.box = {{-480, -320},
//   {960, 640}}, .border = 3}); border->placeAt({480, 320}); layer->addChild(std::move(border));
// The box is in the node's own space. In a scene without a physics world the node is inert.
// Main thread only.
#pragma once

#include <memory>

#include "engine/graph/node.h"
#include "engine/graph/physics.h"

namespace engine {

class EdgeBoxNode : public Node {
public:
    explicit EdgeBoxNode(const EdgeBoxDef& def) : def_(def) {}

    const EdgeBoxDef& def() const { return def_; }
    // The world the body is in, or null.
    PhysicsWorld* world() const { return world_; }
    int bodyId() const { return bodyId_; }

    void onEnter() override;
    void onExit() override;

private:
    EdgeBoxDef def_;
    PhysicsWorld* world_ = nullptr;
    int bodyId_ = 0;
};

// The edge box centred on a node, as the scenes make their screen borders: `size` around (0, 0).
EdgeBoxDef centredEdgeBox(Size size, PhysicsMaterial material, float border);

}  // namespace engine
