#include "engine/graph/node.h"

#include <algorithm>

#include "engine/core/trace.h"
#include "engine/graph/action.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/scene_graph.h"
#include "engine/graph/scheduler.h"

namespace engine {

Node::Node() {
    if (SceneGraph* graph = ServiceSlot<SceneGraph>::find()) {
        graph_ = graph->id();
        ++graph->live_;
    }
}

Node::~Node() {
    // Children first (members would do it too, but they must still see a valid parent chain).
    children_.clear();
    // A node that outlives the engine (held by a test past its end) has nothing to leave.
    if (auto* actions = ServiceSlot<ActionManager>::find()) actions->removeAllFor(this);
    if (auto* events = ServiceSlot<EventDispatcher>::find()) events->removeListenersFor(this);
    if (auto* scheduler = ServiceSlot<Scheduler>::find()) scheduler->unscheduleAll(this);
    // Counted by the engine it was made under, if that engine is still the one alive (told by its
    // id: the next engine's scene graph may take the same address).
    SceneGraph* graph = ServiceSlot<SceneGraph>::find();
    if (graph_ != 0 && graph != nullptr && graph->id() == graph_) --graph->live_;
}

void Node::treeChanged() {
    if (SceneGraph* graph = ServiceSlot<SceneGraph>::find()) ++graph->treeVersion_;
}

void Node::setName(std::string name) {
    name_ = std::move(name);
    treeChanged();
}

std::size_t Node::liveCount() {
    const SceneGraph* graph = ServiceSlot<SceneGraph>::find();
    return graph ? graph->liveCount() : 0;
}

void Node::adopt(std::unique_ptr<Node> child, int localZ) {
    if (child->parent_) {
        // A node has one parent: take it from the old one first.
        child = child->unlink();
    }
    Node* raw = child.get();
    raw->parent_ = this;
    raw->localZ_ = localZ;
    raw->arrival_ = nextArrival();
    children_.push_back(std::move(child));
    treeChanged();
    if (running_) {
        raw->onEnter();
        if (transitionDone_) raw->onReady();
    }
}

std::unique_ptr<Node> Node::unlink() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const std::unique_ptr<Node>& c) { return c.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    treeChanged();
    return self;
}

void Node::cleanup() {
    engine::actions().removeAllFor(this);
    engine::events().removeListenersFor(this);
    engine::scheduler().unscheduleAll(this);
    for (auto& child : children_) child->cleanup();
}

void Node::removeFromParent() {
    if (!parent_) return;
    if (running_) onExit();
    cleanup();
    std::unique_ptr<Node> self = unlink();
    // Without an engine no frame will end to collect it: it goes now.
    if (SceneGraph* graph = ServiceSlot<SceneGraph>::find())
        graph->removed_.push_back(std::move(self));
}

void Node::removeAllChildren() {
    while (!children_.empty()) children_.back()->removeFromParent();
}

std::unique_ptr<Node> Node::detachFromParent() {
    if (!parent_) return nullptr;
    if (running_) onExit();
    return unlink();
}

void Node::collectRemoved() {
    if (SceneGraph* graph = ServiceSlot<SceneGraph>::find()) graph->collectRemoved();
}

std::vector<Node*> Node::sortedChildren() const {
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (const auto& c : children_) out.push_back(c.get());
    std::stable_sort(out.begin(), out.end(), [](const Node* a, const Node* b) {
        return a->localZ_ != b->localZ_ ? a->localZ_ < b->localZ_ : a->arrival_ < b->arrival_;
    });
    return out;
}

Node* Node::childByName(std::string_view name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) return c.get();
    }
    return nullptr;
}

Node* Node::findByName(std::string_view name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) return c.get();
        if (Node* found = c->findByName(name)) return found;
    }
    return nullptr;
}

Node* Node::childByTag(int tag) const {
    for (const auto& c : children_) {
        if (c->tag_ == tag) return c.get();
    }
    return nullptr;
}

void Node::setPosition(Vec2 p) {
    position_ = p;
    if (traced()) engine::trace().emit("move", {{"node", name_}, {"x", p.x}, {"y", p.y}});
}

void Node::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    if (traced()) engine::trace().emit("visible", {{"node", name_}, {"visible", v}});
}

void Node::setLocalZOrder(int z) {
    localZ_ = z;
    // Setting a z, even the one it has, puts the node last among its siblings of that z, as
    // adding it anew would: a dragged item set to z 1 is drawn over the other items at z 1.
    if (parent_) arrival_ = parent_->nextArrival();
}

std::uint64_t Node::nextArrival() const {
    if (SceneGraph* graph = ServiceSlot<SceneGraph>::find()) return ++graph->arrival_;
    // Without an engine: after every child this node has now.
    std::uint64_t last = 0;
    for (const auto& child : children_) last = std::max(last, child->arrival_);
    return last + 1;
}

Affine Node::nodeToParent() const {
    // Local content space: anchor point at the node's position, then scale and rotation about it.
    const Vec2 anchorPx{anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
    return Affine::translate(position_.x, position_.y) * Affine::rotate(rotation_) *
           Affine::scale(scaleX_, scaleY_) * Affine::translate(-anchorPx.x, -anchorPx.y);
}

Affine Node::nodeToWorld() const {
    Affine m = nodeToParent();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) m = p->nodeToParent() * m;
    return m;
}

Rect Node::boundingBox() const {
    return nodeToParent().applyToRect({{0, 0}, contentSize_});
}

Rect Node::worldBoundingBox() const {
    return nodeToWorld().applyToRect({{0, 0}, contentSize_});
}

Action* Node::run(std::unique_ptr<Action> action) {
    if (!action) return nullptr;
    return engine::actions().add(std::move(action), this);
}

void Node::stopActions() {
    engine::actions().removeAllFor(this);
}

void Node::stopAction(Action* action) {
    engine::actions().remove(action);
}

std::size_t Node::runningActionCount() const {
    return engine::actions().countFor(this);
}

void Node::onEnter() {
    running_ = true;
    // Children may add or remove siblings while entering: walk a snapshot, skip the ones gone.
    for (Node* child : sortedChildren()) {
        if (child->parent_ == this && !child->running_) child->onEnter();
    }
}

void Node::onReady() {
    transitionDone_ = true;
    for (Node* child : sortedChildren()) {
        if (child->parent_ == this && !child->transitionDone_) child->onReady();
    }
}

void Node::onExit() {
    for (Node* child : sortedChildren()) {
        if (child->parent_ == this && child->running_) child->onExit();
    }
    running_ = false;
    transitionDone_ = false;
}

void Node::draw(Renderer&, const Affine&, float) const {}

}  // namespace engine
