/*
 * Flattens a scene graph into a list of visible nodes, then draws from that list. A recursive walk
 * carries the world transform and opacity down and appends nodes in tree order; a stable sort then
 * applies global z. Drawing passes over the list twice, so the renderer is handed the pictures
 * before the first draw call.
 */
#include "engine/graph/draw_list.h"

#include <algorithm>

#include "engine/graph/node.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

void visit(const Node& node, const Affine& parentWorld, float parentOpacity,
           std::vector<DrawItem>& out) {
    if (!node.isVisible()) return;
    const Affine world = parentWorld * node.nodeToParent();
    const float opacity = parentOpacity * node.opacity();
    if (node.children().empty()) {
        out.push_back({&node, world, opacity});
        return;
    }
    const std::vector<Node*> children = node.sortedChildren();
    std::size_t i = 0;
    // Relies on sortedChildren() being ascending by local z, so i splits it once: with z -2, 0 and
    // 3 the first child goes before the node, the other two after.
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i)
        visit(*children[i], world, opacity, out);
    out.push_back({&node, world, opacity});
    for (; i < children.size(); ++i) visit(*children[i], world, opacity, out);
}

}  // namespace

void collectDrawList(const Node& root, std::vector<DrawItem>& out) {
    // clear() keeps the capacity, so a reused list need not allocate again for a tree no larger.
    out.clear();
    visit(root, Affine{}, 1.0f, out);
    const auto byGlobalZ = [](const DrawItem& l, const DrawItem& r) {
        return l.node->globalZOrder() < r.node->globalZOrder();
    };
    // Most frames have every node at global z 0: no sort, no allocation.
    if (!std::is_sorted(out.begin(), out.end(), byGlobalZ))
        std::stable_sort(out.begin(), out.end(), byGlobalZ);
}

void drawTree(Renderer& renderer, const Node& root, std::vector<DrawItem>& scratch) {
    collectDrawList(root, scratch);
    std::vector<const Texture*> pictures;
    pictures.reserve(scratch.size());
    for (const DrawItem& item : scratch) {
        if (const Texture* picture = item.node->pictureToDraw(item.opacity))
            pictures.push_back(picture);
    }
    renderer.preparePictures(pictures);
    for (const DrawItem& item : scratch) item.node->draw(renderer, item.world, item.opacity);
}

void drawTree(Renderer& renderer, const Node& root) {
    std::vector<DrawItem> items;
    drawTree(renderer, root, items);
}

}  // namespace engine
