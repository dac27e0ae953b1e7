// Draw list: the order in which a scene graph is drawn, with each node's world transform and
// opacity, independent of any renderer.
//
//   std::vector<engine::DrawItem> items;
//   engine::collectDrawList(*scene, items);
//   for (auto& it : items) it.node->draw(renderer, it.world, it.opacity);
//   engine::drawTree(renderer, *scene);        // the same in one call (the director's frame)
// Order: tree order (a node's children with negative local z, the node, then its other children,
// each group by local z then insertion), then stably by global z-order. Invisible nodes hide their
// whole subtree; opacity multiplies down the tree. Main thread only (it reads the live graph).
#pragma once

#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class Node;
class Renderer;

// One node to draw.
struct DrawItem {
    const Node* node = nullptr;
    Affine world;       // local space to design units
    float opacity = 1;  // the node's opacity times all its ancestors'
};

// Clears `out` and fills it with the visible nodes of `root`'s tree in drawing order.
void collectDrawList(const Node& root, std::vector<DrawItem>& out);

// Draws the visible nodes of `root`'s tree through `renderer` in drawing order; `scratch` keeps
// the list's memory from one frame to the next.
void drawTree(Renderer& renderer, const Node& root, std::vector<DrawItem>& scratch);
// The same with a list of its own (a one-off drawing).
void drawTree(Renderer& renderer, const Node& root);

}  // namespace engine
