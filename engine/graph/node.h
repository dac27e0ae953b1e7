// Node: the element of the scene graph. Every sprite, layer and scene is a node.
//
//   auto* hand = layer->addChild(std::make_unique<Sprite>("hand-XS.png"), 5);
//   hand->setName("hand");
//   hand->setPosition({480, 320});           // traced as "move" (named node, in a tree)
//   hand->run(moveBy(0.4f, {1, -10}));
//
// Ownership: a parent owns its children. Everyone else holds plain pointers, valid while the node
// is in the graph. removeFromParent() takes a node out of the tree at once (no more drawing, input,
// actions or listeners) but destroys it only when the director collects removed nodes at the end of
// the frame, so a handler or an action may remove its own node, or the node's parent, safely.
//
// Lifecycle order: enter runs parent then children; the end of the entry transition runs parent
// then children after every enter; exit runs children first, then the parent. A node added to a
// running parent enters at once. Actions and scheduled updates advance only while their node is
// running.
//
// Trace: game code changing the visibility of a named node ("visible") or setting its position
// ("move") is traced once the node is in a tree. Engine code (actions, timelines, layouts) and
// drags use the quiet setters applyVisible() and placeAt(). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class Action;
class Renderer;
class SceneGraph;
class Texture;

class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- identity ----
    const std::string& name() const { return name_; }
    void setName(std::string name);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // The class name shown in the trace for scenes and layers ("MainMenu").
    virtual std::string_view className() const { return "Node"; }

    // ---- tree ----
    // Adds and returns the child (now owned by this node). A null child is ignored (returns null).
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZ = 0) {
        T* raw = child.get();
        if (raw) adopt(std::unique_ptr<Node>(std::move(child)), localZ);
        return raw;
    }
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZ, std::string name) {
        if (child) child->setName(std::move(name));
        return addChild(std::move(child), localZ);
    }
    Node* parent() const { return parent_; }
    // In insertion order; drawing order is sortedChildren().
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    // Children ordered by local z-order, then insertion order.
    std::vector<Node*> sortedChildren() const;
    Node* childByName(std::string_view name) const;  // direct children only
    Node* findByName(std::string_view name) const;   // depth first below this node
    Node* childByTag(int tag) const;                 // direct children only
    // Takes the node out of the tree and stops its actions and listeners; destroyed at frame end.
    void removeFromParent();
    void removeChild(Node* child) {
        if (child && child->parent_ == this) child->removeFromParent();
    }
    void removeAllChildren();
    // Takes the node out of the tree and hands it over, actions kept (for moving it elsewhere).
    std::unique_ptr<Node> detachFromParent();
    // Destroys every node removed so far (the director calls this at the end of each frame).
    static void collectRemoved();

    // ---- transform ----
    Vec2 position() const { return position_; }
    void setPosition(Vec2 p);  // traced as "move" for named nodes in a tree
    void setPosition(float x, float y) { setPosition({x, y}); }
    void placeAt(Vec2 p) { position_ = p; }  // quiet: drags, actions, timelines, first placement
    Vec2 anchor() const { return anchor_; }
    void setAnchor(Vec2 a) { anchor_ = a; }
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s) { contentSize_ = s; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx, scaleY_ = sy; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float rotation() const { return rotation_; }  // degrees, clockwise
    void setRotation(float degrees) { rotation_ = degrees; }

    // ---- look ----
    bool isVisible() const { return visible_; }
    void setVisible(bool v);  // traced as "visible" for named nodes in a tree, when it changes
    void applyVisible(bool v) { visible_ = v; }  // quiet
    float opacity() const { return opacity_; }   // 0..1, multiplied down the tree
    void setOpacity(float o) { opacity_ = o; }
    int localZOrder() const { return localZ_; }
    void setLocalZOrder(int z);
    float globalZOrder() const { return globalZ_; }  // drawn in global z, then tree order
    void setGlobalZOrder(float z) { globalZ_ = z; }

    // ---- space ----
    // Local space (origin at the bottom-left of the content) to the parent's space.
    Affine nodeToParent() const;
    Affine nodeToWorld() const;
    Affine worldToNode() const { return nodeToWorld().inverse(); }
    Vec2 toNodeSpace(Vec2 world) const { return worldToNode().apply(world); }
    Vec2 toWorldSpace(Vec2 local) const { return nodeToWorld().apply(local); }
    // Content rectangle in the parent's space: position, anchor, size, scale and rotation applied.
    Rect boundingBox() const;
    // Content rectangle in world space.
    Rect worldBoundingBox() const;

    // ---- actions ----
    Action* run(std::unique_ptr<Action> action);
    void stopActions();
    void stopAction(Action* action);
    std::size_t runningActionCount() const;

    // ---- lifecycle ----
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onReady();
    virtual void onExit();

    // ---- drawing ----
    // Draws this node alone (not its children); `world` maps local space to design units.
    virtual void draw(Renderer& renderer, const Affine& world, float opacity) const;
    // The picture draw() would draw at `opacity`, or null: a frame's pictures are got ready
    // together before it is drawn (Renderer::preparePictures).
    virtual const Texture* pictureToDraw(float opacity) const {
        (void)opacity;
        return nullptr;
    }

    // Number of nodes alive under the engine that is alive (tests and leak checks).
    static std::size_t liveCount();

private:
    void adopt(std::unique_ptr<Node> child, int localZ);
    std::unique_ptr<Node> unlink();
    void cleanup();  // actions, updates and listeners of the subtree go
    // Counts a change of names or shape of the tree (SceneGraph::treeVersion).
    static void treeChanged();
    bool traced() const { return !name_.empty() && parent_ != nullptr; }

    std::string name_;
    int tag_ = -1;
    // The arrival stamp of a node added to this one now: later than any stamp so far.
    std::uint64_t nextArrival() const;

    std::uint64_t graph_ = 0;  // the id of the scene graph that counts it; 0 if no engine was alive
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::uint64_t arrival_ = 0;
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    float opacity_ = 1;
    int localZ_ = 0;
    float globalZ_ = 0;
    bool running_ = false;
    bool transitionDone_ = false;
};

}  // namespace engine
