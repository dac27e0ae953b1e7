/*
 * Numbers scene graphs from a process-wide counter and frees removed nodes batch by batch until
 * destroying them adds no more.
 */
#include "engine/graph/scene_graph.h"

#include "engine/graph/node.h"

namespace engine {

SceneGraph::SceneGraph() {
    static std::uint64_t made = 0;
    id_ = ++made;
}

SceneGraph::~SceneGraph() {
    collectRemoved();
}

void SceneGraph::collectRemoved() {
    while (!removed_.empty()) {
        auto batch = std::move(removed_);
        removed_.clear();
        batch.clear();
    }
}

}  // namespace engine
