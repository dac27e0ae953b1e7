// Scene graph: what the nodes of the engine that is alive share, kept by the engine object so that
// a fresh engine starts from nothing: the nodes taken out of the tree this frame (destroyed when
// the director collects them at the frame's end), the count of live nodes, the counter that orders
// siblings of one z-order, and the size a new scene or layer takes (the director's design size).
//
//   engine::sceneGraph().setSceneSize({960, 640});   // the director, as the design is set
//   Node::collectRemoved();                           // the director, at the end of each frame
//
// A node made while no engine is alive is not counted; one removed then is destroyed at once.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/service.h"

namespace engine {

class Node;

class SceneGraph {
public:
    SceneGraph();
    ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    Size sceneSize() const { return sceneSize_; }
    void setSceneSize(Size size) { sceneSize_ = size; }

    std::size_t liveCount() const { return live_; }
    // Different for every scene graph a process makes, even one made where the last one was.
    std::uint64_t id() const { return id_; }
    // Goes up whenever a node of the engine's is added somewhere, taken out or renamed: what a
    // lookup by name found stays true while it is unchanged (a timeline's tracks keep their nodes).
    std::uint64_t treeVersion() const { return treeVersion_; }
    // Destroys every node removed so far; destroying one may remove more, which go too.
    void collectRemoved();

private:
    friend class Node;
    std::uint64_t id_;
    Size sceneSize_{960, 640};
    std::size_t live_ = 0;
    std::uint64_t arrival_ = 0;
    std::uint64_t treeVersion_ = 0;
    std::vector<std::unique_ptr<Node>> removed_;
};

// The scene graph of the engine that is alive.
inline SceneGraph& sceneGraph() {
    return ServiceSlot<SceneGraph>::get();
}

}  // namespace engine
