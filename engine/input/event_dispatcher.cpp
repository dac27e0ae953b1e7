/*
 * Routes touches, key releases and acceleration samples to registered listeners. Each new event
 * works through an ordered copy from ordered() and rechecks receives() before each call, because
 * handlers may remove or disable listeners. A Walk held meanwhile makes removal only mark them;
 * when the outermost Walk ends, sweep() frees them. touchBegan() picks a touch's claimers, and its
 * later moves and its end go to those alone.
 */
#include "engine/input/event_dispatcher.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/core/log.h"
#include "engine/graph/node.h"

namespace engine {

namespace {

const char* kindName(ListenerKind kind) {
    switch (kind) {
        case ListenerKind::Touch:
            return "touch";
        case ListenerKind::Keyboard:
            return "keyboard";
        case ListenerKind::Acceleration:
            return "acceleration";
    }
    return "?";
}

// Numbers the wanted nodes of one tree in drawing order (tree order; global z is applied later):
// a node's children with negative local z, the node, then its other children.
void numberInDrawOrder(const Node* node, const std::unordered_set<const Node*>& wanted,
                       std::unordered_map<const Node*, std::size_t>& index, std::size_t& next) {
    // The split below relies on negative z-orders coming first in this list. A parent with
    // children A (z -1) and B (z 0) gives A 0, the parent 1 and B 2.
    const std::vector<Node*> kids = node->sortedChildren();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i)
        numberInDrawOrder(kids[i], wanted, index, next);
    if (wanted.contains(node)) index[node] = next;
    // Counts unwanted nodes too; the gaps do no harm, since only the relative order is compared.
    ++next;
    for (; i < kids.size(); ++i) numberInDrawOrder(kids[i], wanted, index, next);
}

const Node* rootOf(const Node* node) {
    while (node->parent()) node = node->parent();
    return node;
}

}  // namespace

EventDispatcher::~EventDispatcher() = default;

EventDispatcher::Walk::~Walk() {
    // A handler may trigger another event, whose inner Walk leaves depth_ above 0, so listeners
    // the outer loop still points to are not freed.
    if (--d_.depth_ == 0) d_.sweep();
}

// ---- registration ----

EventListener* EventDispatcher::adopt(std::unique_ptr<EventListener> listener, Node* node,
                                      int priority, bool bound) {
    if (!listener) {
        log("EventDispatcher: null listener not added");
        return nullptr;
    }
    // Fixed-priority listeners pass bound as false, so a null node is accepted for them. A
    // rejected listener is destroyed on return, as it was handed over by value.
    if (bound && !node) {
        log("EventDispatcher: %s listener without a node not added", kindName(listener->kind()));
        return nullptr;
    }
    listener->node_ = node;
    listener->priority_ = priority;
    // Registration number, the last tie-breaker in ordered().
    listener->order_ = nextOrder_++;
    listener->enabled_ = true;
    listener->removed_ = false;
    // Walks go over their own ordered copy, so the table may grow during one.
    listeners_.push_back(std::move(listener));
    // The handle points at the listener itself, not at its table slot, so it stays valid when the
    // table grows, until the listener is removed and swept.
    return listeners_.back().get();
}

TouchListener* EventDispatcher::addTouchListener(std::unique_ptr<TouchListener> listener,
                                                 Node* node) {
    return static_cast<TouchListener*>(adopt(std::move(listener), node, 0, true));
}

TouchListener* EventDispatcher::addTouchListenerFixed(std::unique_ptr<TouchListener> listener,
                                                      int priority) {
    // Priority -1 hears an event before all node-bound listeners; 0 and above hear it after them.
    return static_cast<TouchListener*>(adopt(std::move(listener), nullptr, priority, false));
}

KeyboardListener* EventDispatcher::addKeyboardListener(std::unique_ptr<KeyboardListener> listener,
                                                       Node* node) {
    return static_cast<KeyboardListener*>(adopt(std::move(listener), node, 0, true));
}

KeyboardListener* EventDispatcher::addKeyboardListenerFixed(
    std::unique_ptr<KeyboardListener> listener, int priority) {
    return static_cast<KeyboardListener*>(adopt(std::move(listener), nullptr, priority, false));
}

AccelerationListener* EventDispatcher::addAccelerationListener(
    std::unique_ptr<AccelerationListener> listener, Node* node) {
    return static_cast<AccelerationListener*>(adopt(std::move(listener), node, 0, true));
}

AccelerationListener* EventDispatcher::addAccelerationListenerFixed(
    std::unique_ptr<AccelerationListener> listener, int priority) {
    return static_cast<AccelerationListener*>(adopt(std::move(listener), nullptr, priority, false));
}

// ---- removal ----

// Compares addresses only, so a stale handle is never dereferenced.
EventListener* EventDispatcher::find(const EventListener* listener) const {
    if (!listener) return nullptr;
    // A listener marked but not yet swept counts as gone, so removing it twice does nothing.
    for (const auto& l : listeners_)
        if (l.get() == listener) return l->removed_ ? nullptr : l.get();
    return nullptr;
}

void EventDispatcher::markRemoved(EventListener* listener) {
    // From here receives() is false, so even a walk already under way skips the listener, while
    // its memory stays until sweep().
    listener->removed_ = true;
    listener->node_ = nullptr;  // the node may be destroyed before the listener is freed
    anyRemoved_ = true;
}

void EventDispatcher::removeListener(EventListener* listener) {
    if (EventListener* l = find(listener)) {
        markRemoved(l);
        // Frees the listener at once outside a walk; inside one this returns early and the
        // outermost Walk sweeps later.
        sweep();
    }
}

void EventDispatcher::removeListenersFor(const Node* node) {
    // Fixed-priority listeners have a null node_, so a null argument would match and remove them
    // all.
    if (!node) return;
    bool any = false;
    for (const auto& l : listeners_) {
        if (!l->removed_ && l->node_ == node) {
            markRemoved(l.get());
            any = true;
        }
    }
    if (any) sweep();
}

void EventDispatcher::removeAll() {
    for (const auto& l : listeners_)
        if (!l->removed_) markRemoved(l.get());
    sweep();
}

void EventDispatcher::setEnabled(EventListener* listener, bool enabled) {
    // Disabling keeps a listener's claims on current touches: it misses moves meanwhile, but if
    // enabled again before the touch ends it still gets the end.
    if (EventListener* l = find(listener)) l->enabled_ = enabled;
}

bool EventDispatcher::contains(const EventListener* listener) const {
    return find(listener) != nullptr;
}

std::size_t EventDispatcher::size() const {
    return static_cast<std::size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                                  [](const auto& l) { return !l->removed_; }));
}

void EventDispatcher::sweep() {
    if (depth_ > 0 || !anyRemoved_) return;
    // Cleared before anything is freed, so that a removal made by a destructor below sets it again
    // and is noticed by the last call.
    anyRemoved_ = false;
    // Claimers are raw pointers, so they must be dropped while the listeners can still be read.
    // The touch itself stays, perhaps with no claimers.
    for (auto& [id, state] : touches_) {
        std::erase_if(state.claimers, [](const TouchListener* l) { return l->removed_; });
    }
    // Take the removed ones out first: freeing a listener frees its callbacks' captures, whose
    // destructors may call back into the dispatcher.
    std::vector<std::unique_ptr<EventListener>> dead;
    // Stable, because ordered() numbers trees in the order their listeners stand in this table.
    auto keep = std::stable_partition(listeners_.begin(), listeners_.end(),
                                      [](const auto& l) { return !l->removed_; });
    dead.assign(std::make_move_iterator(keep), std::make_move_iterator(listeners_.end()));
    listeners_.erase(keep, listeners_.end());
    ++depth_;  // a removal from a capture's destructor is swept after this one
    dead.clear();
    --depth_;
    // Repeats for removals made during the clear, and returns at once when there were none.
    sweep();
}

// ---- order ----

bool EventDispatcher::receives(const EventListener* listener) const {
    // The removed_ test matters for bound listeners too: markRemoved() nulls node_, which would
    // otherwise make one pass as a fixed listener.
    return !listener->removed_ && listener->enabled_ &&
           (!listener->node_ || listener->node_->isRunning());
}

std::vector<EventListener*> EventDispatcher::ordered(ListenerKind kind) const {
    std::vector<EventListener*> before, graph, after;
    for (const auto& l : listeners_) {
        // Filtering by kind here is what makes the callers' static_casts to the concrete listener
        // type valid.
        if (l->kind_ != kind || !receives(l.get())) continue;
        if (l->node_)
            graph.push_back(l.get());
        else
            (l->priority_ < 0 ? before : after).push_back(l.get());
    }
    const auto byPriority = [](const EventListener* a, const EventListener* b) {
        // Lower numbers first, ties by registration: -5, -1, then the node-bound group, then 0, 3.
        return a->priority_ != b->priority_ ? a->priority_ < b->priority_ : a->order_ < b->order_;
    };
    std::sort(before.begin(), before.end(), byPriority);
    std::sort(after.begin(), after.end(), byPriority);

    if (!graph.empty()) {
        // Number the listeners' nodes in drawing order, tree by tree in order of registration.
        std::unordered_set<const Node*> wanted;
        // A list rather than a set, so trees are numbered in a repeatable order and not by
        // address.
        std::vector<const Node*> roots;
        for (const EventListener* l : graph) {
            wanted.insert(l->node_);
            const Node* root = rootOf(l->node_);
            if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
        }
        std::unordered_map<const Node*, std::size_t> index;
        // Shared by all trees: if the first has five nodes (0 to 4), the second starts at 5 and so
        // hears first when global z is equal.
        std::size_t next = 0;
        for (const Node* root : roots) numberInDrawOrder(root, wanted, index, next);
        // Drawn last (highest global z, then latest in tree order) first.
        std::sort(graph.begin(), graph.end(), [&](const EventListener* a, const EventListener* b) {
            const float za = a->node_->globalZOrder(), zb = b->node_->globalZOrder();
            // Global z outranks tree order: a node with z 1 and index 2 comes before one with z 0
            // and index 9.
            if (za != zb) return za > zb;
            const std::size_t ia = index.at(a->node_), ib = index.at(b->node_);
            if (ia != ib) return ia > ib;
            // Reached when two listeners share a node; the earlier registered goes first.
            return a->order_ < b->order_;
        });
    }

    before.insert(before.end(), graph.begin(), graph.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

// ---- touches ----

void EventDispatcher::touchBegan(int id, Vec2 location) {
    Walk walk(*this);
    // An id begun again while still active first cancels the old touch at its last known location,
    // so its claimers are not left waiting for an end.
    if (touches_.contains(id)) finishTouch(id, touches_.at(id).touch.location, true);

    const Touch touch{id, location, location, location};
    std::vector<TouchListener*> claimers;
    for (EventListener* base : ordered(ListenerKind::Touch)) {
        auto* l = static_cast<TouchListener*>(base);
        if (!receives(l) || !l->onBegan) continue;
        if (!l->onBegan(touch)) continue;
        claimers.push_back(l);
        // Only a listener that claimed can swallow. If A claims without swallowing and B claims
        // and swallows, C is never asked and the claimers are A and B.
        if (l->swallow) break;
    }
    // A claimer removed by a later handler of this walk is skipped (receives()) and dropped from
    // the claimers when the outermost walk ends (sweep()).
    touches_[id] = TouchState{touch, std::move(claimers)};
}

void EventDispatcher::touchMoved(int id, Vec2 location) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    Walk walk(*this);
    Touch& stored = it->second.touch;
    // Shift before storing: a touch at x 10 moved to x 12 reports previous 10 and current 12.
    stored.previousLocation = stored.location;
    stored.location = location;
    // Copies: handlers may end this touch, begin others or remove listeners.
    const Touch touch = stored;
    const std::vector<TouchListener*> claimers = it->second.claimers;
    // Swallowing plays no part here; each claimer that still receives gets the move.
    for (TouchListener* l : claimers)
        if (receives(l) && l->onMoved) l->onMoved(touch);
}

void EventDispatcher::touchEnded(int id, Vec2 location) {
    finishTouch(id, location, false);
}

void EventDispatcher::touchCancelled(int id, Vec2 location) {
    finishTouch(id, location, true);
}

void EventDispatcher::finishTouch(int id, Vec2 location, bool cancelled) {
    auto it = touches_.find(id);
    // An id that never began or has already finished is ignored.
    if (it == touches_.end()) return;
    Walk walk(*this);
    TouchState state = std::move(it->second);
    // Taken out before handlers run, so a handler may begin the same id anew, and ending it again
    // finds nothing. sweep() cannot prune this local claimer list; the Walk above keeps its
    // listeners alive.
    touches_.erase(it);
    state.touch.previousLocation = state.touch.location;
    state.touch.location = location;
    for (TouchListener* l : state.claimers) {
        if (!receives(l)) continue;
        auto& handler = cancelled ? l->onCancelled : l->onEnded;
        if (handler) handler(state.touch);
    }
}

// ---- keys and acceleration ----

void EventDispatcher::keyReleased(KeyCode key) {
    Walk walk(*this);
    // Keys have no claiming or swallowing: each listener that still receives hears the release, in
    // the order ordered() gives.
    for (EventListener* base : ordered(ListenerKind::Keyboard)) {
        auto* l = static_cast<KeyboardListener*>(base);
        if (receives(l) && l->onKeyReleased) l->onKeyReleased(key);
    }
}

void EventDispatcher::acceleration(const Acceleration& sample) {
    Walk walk(*this);
    const Acceleration copy = sample;  // a handler may change what `sample` refers to
    for (EventListener* base : ordered(ListenerKind::Acceleration)) {
        auto* l = static_cast<AccelerationListener*>(base);
        if (receives(l) && l->onAcceleration) l->onAcceleration(copy);
    }
}

}  // namespace engine
