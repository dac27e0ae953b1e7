#include "engine/graph/physics_node.h"

#include "engine/graph/scene.h"

namespace engine {

void EdgeBoxNode::onEnter() {
    Node::onEnter();
    const Node* n = parent();
    while (n && !dynamic_cast<const Scene*>(n)) n = n->parent();
    const auto* scene = static_cast<const Scene*>(n);
    if (!scene || !scene->physicsWorld()) return;
    world_ = scene->physicsWorld();
    // The world works in the scene's space: the box goes there as the node is placed now.
    EdgeBoxDef placed = def_;
    placed.box = nodeToWorld().applyToRect(def_.box);
    bodyId_ = world_->addEdgeBox(placed);
}

void EdgeBoxNode::onExit() {
    if (world_) world_->removeBody(bodyId_);
    world_ = nullptr;
    bodyId_ = 0;
    Node::onExit();
}

EdgeBoxDef centredEdgeBox(Size size, PhysicsMaterial material, float border) {
    return {
        .box = {{-size.width / 2, -size.height / 2}, size}, .material = material, .border = border};
}

}  // namespace engine
