/*
 * Registers input listeners and delivers touches, key releases and acceleration samples to them in
 * order. Each delivery opens a Walk, goes over an ordered snapshot (or, for a touch already begun,
 * its stored claimers) and rechecks each listener just before calling it. Removal has two steps:
 * the slot is retired at once, so the id goes stale, while the listener object stays in the table
 * until no walk is open. The shared depth counter keeps the raw listener pointers valid while
 * handlers run, so a new dispatch path must open its Walk before it collects them.
 */
#include "engine/graph/event_dispatcher.h"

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
    const std::vector<Node*> kids = node->sortedChildren();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i)
        numberInDrawOrder(kids[i], wanted, index, next);
    if (wanted.contains(node)) index[node] = next;
    // Advances for unwanted nodes too, since only the relative order matters. Starting from 0, a
    // parent with leaf children at local z -1 and 0 gives the first child 0, the parent 1 and the
    // second child 2.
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
    // Only the outermost walk clears the stop flag, so a stop asked for in a nested dispatch ends
    // the outer ones too.
    if (--d_.depth_ == 0) {
        d_.stopped_ = false;
        d_.sweep();
    }
}

// ---- handles ----

ListenerHandle& ListenerHandle::operator=(ListenerHandle&& other) noexcept {
    // Without this test a self-assignment would remove the handle's own listener. The move
    // constructor comes through here as well, with null members, so reset() then has nothing to
    // remove.
    if (this != &other) {
        reset();
        dispatcher_ = std::exchange(other.dispatcher_, nullptr);
        id_ = std::exchange(other.id_, ListenerId{});
    }
    return *this;
}

void ListenerHandle::reset() {
    if (dispatcher_ && id_) dispatcher_->removeListener(id_);
    dispatcher_ = nullptr;
    id_ = {};
}

bool ListenerHandle::active() const {
    return dispatcher_ && dispatcher_->contains(id_);
}

// ---- registration ----

ListenerId EventDispatcher::adopt(std::unique_ptr<EventListener> listener, Node* node, int priority,
                                  bool bound) {
    // Fixed-priority callers pass a null node on purpose, so `bound` tells their call from a
    // mistake. Returning before a slot is taken leaves the table unchanged.
    if (bound && !node) {
        log("EventDispatcher: %s listener without a node not added", kindName(listener->kind()));
        return {};
    }
    std::uint32_t index = 0;
    // Retired slots are reused first. markRemoved() has already raised their generation: slot 3
    // freed under generation 1 comes back as {3, 2}, and the old id {3, 1} no longer matches.
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[index].listener = listener.get();
    listener->id_ = {index, slots_[index].generation};
    listener->node_ = node;
    listener->priority_ = priority;
    listener->order_ = nextOrder_++;
    listener->enabled_ = true;
    listener->removed_ = false;
    // Walks go over their own ordered copy, so the table may grow during one.
    listeners_.push_back(std::move(listener));
    return listeners_.back()->id_;
}

// The priority 0 passed here is never compared, as ordered() places bound listeners by their node.
ListenerId EventDispatcher::addTouchListener(TouchListener listener, Node* node) {
    return adopt(std::make_unique<EventListener>(std::move(listener)), node, 0, true);
}

ListenerId EventDispatcher::addTouchListenerFixed(TouchListener listener, int priority) {
    return adopt(std::make_unique<EventListener>(std::move(listener)), nullptr, priority, false);
}

ListenerId EventDispatcher::addKeyboardListener(KeyboardListener listener, Node* node) {
    return adopt(std::make_unique<EventListener>(std::move(listener)), node, 0, true);
}

ListenerId EventDispatcher::addKeyboardListenerFixed(KeyboardListener listener, int priority) {
    return adopt(std::make_unique<EventListener>(std::move(listener)), nullptr, priority, false);
}

ListenerId EventDispatcher::addAccelerationListener(AccelerationListener listener, Node* node) {
    return adopt(std::make_unique<EventListener>(std::move(listener)), node, 0, true);
}

ListenerId EventDispatcher::addAccelerationListenerFixed(AccelerationListener listener,
                                                         int priority) {
    return adopt(std::make_unique<EventListener>(std::move(listener)), nullptr, priority, false);
}

// ---- removal ----

// A slot holds only a live listener, under the generation of the id it was given: a stale id
// fails the generation check and is never followed.
EventListener* EventDispatcher::find(ListenerId id) const {
    if (!id || id.index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[id.index];
    return slot.generation == id.generation ? slot.listener : nullptr;
}

// The slot is free at once, under a new generation; the listener itself lives until sweep().
void EventDispatcher::markRemoved(EventListener* listener) {
    listener->removed_ = true;
    listener->node_ = nullptr;  // the node may be destroyed before the listener is freed
    Slot& slot = slots_[listener->id_.index];
    slot.listener = nullptr;
    if (++slot.generation == 0) slot.generation = 1;  // zero is the null id's
    freeSlots_.push_back(listener->id_.index);
    listener->id_ = {};
    anyRemoved_ = true;
}

void EventDispatcher::removeListener(ListenerId id) {
    if (EventListener* l = find(id)) {
        markRemoved(l);
        // Frees the listener now only if no walk is open; inside a handler this waits for the
        // outermost Walk to end.
        sweep();
    }
}

void EventDispatcher::removeListenersFor(const Node* node) {
    if (!node) return;
    bool any = false;
    // markRemoved() leaves listeners_ itself untouched, so the loop stays valid; the erasing is
    // left to sweep().
    for (const auto& l : listeners_) {
        if (!l->removed_ && l->node_ == node) {
            markRemoved(l.get());
            any = true;
        }
    }
    if (any) sweep();
}

// Fingers that are down stay in touches_, but without claimers once sweep() has run, so their
// later moves and ends reach nobody.
void EventDispatcher::removeAll() {
    for (const auto& l : listeners_)
        if (!l->removed_) markRemoved(l.get());
    sweep();
}

void EventDispatcher::setEnabled(ListenerId id, bool enabled) {
    if (EventListener* l = find(id)) l->enabled_ = enabled;
}

void EventDispatcher::stopDispatch() {
    // Set outside a walk, the flag would still be up when the next event starts and would keep it
    // from every listener.
    if (depth_ > 0) stopped_ = true;
}

bool EventDispatcher::contains(ListenerId id) const {
    return find(id) != nullptr;
}

std::size_t EventDispatcher::size() const {
    // Removed listeners may sit in the table until sweep(), hence a count instead of
    // listeners_.size().
    return static_cast<std::size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                                  [](const auto& l) { return !l->removed_; }));
}

void EventDispatcher::sweep() {
    if (depth_ > 0 || !anyRemoved_) return;
    anyRemoved_ = false;
    // Claimers are raw pointers, so they must be dropped before the objects they point at are
    // freed.
    for (auto& [id, state] : touches_) {
        std::erase_if(state.claimers, [](const EventListener* l) { return l->removed_; });
    }
    // Take the removed ones out first: freeing a listener frees its callbacks' captures, whose
    // destructors may call back into the dispatcher.
    std::vector<std::unique_ptr<EventListener>> dead;
    // Stable, because ordered() takes the order of separate trees from the order of this table.
    auto keep = std::stable_partition(listeners_.begin(), listeners_.end(),
                                      [](const auto& l) { return !l->removed_; });
    dead.assign(std::make_move_iterator(keep), std::make_move_iterator(listeners_.end()));
    listeners_.erase(keep, listeners_.end());
    ++depth_;  // a removal from a capture's destructor is swept after this one
    dead.clear();
    --depth_;
    // Runs again for listeners removed by those destructors, and returns at once if there were
    // none.
    sweep();
}

// ---- order ----

bool EventDispatcher::receives(const EventListener* listener) const {
    // The removed_ test matters for bound listeners: markRemoved() nulls node_, so without it they
    // would pass for fixed-priority ones.
    return !listener->removed_ && listener->enabled_ &&
           (!listener->node_ || listener->node_->isRunning());
}

std::vector<EventListener*> EventDispatcher::ordered(ListenerKind kind) const {
    std::vector<EventListener*> before, graph, after;
    for (const auto& l : listeners_) {
        if (l->kind() != kind || !receives(l.get())) continue;
        if (l->node_)
            graph.push_back(l.get());
        else
            (l->priority_ < 0 ? before : after).push_back(l.get());
    }
    const auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->priority_ != b->priority_ ? a->priority_ < b->priority_ : a->order_ < b->order_;
    };
    // order_ differs between listeners, so no ties remain and an unstable sort still gives one
    // definite order.
    std::sort(before.begin(), before.end(), byPriority);
    std::sort(after.begin(), after.end(), byPriority);

    if (!graph.empty()) {
        // Number the listeners' nodes in drawing order, tree by tree in order of registration.
        std::unordered_set<const Node*> wanted;
        std::vector<const Node*> roots;
        for (const EventListener* l : graph) {
            wanted.insert(l->node_);
            const Node* root = rootOf(l->node_);
            if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
        }
        std::unordered_map<const Node*, std::size_t> index;
        std::size_t next = 0;
        // `next` runs on from tree to tree, so at equal global z a node in a later tree counts as
        // drawn later and gets the event earlier.
        for (const Node* root : roots) numberInDrawOrder(root, wanted, index, next);
        // Drawn last (highest global z, then latest in tree order) first.
        std::sort(graph.begin(), graph.end(), [&](const EventListener* a, const EventListener* b) {
            const float za = a->node_->globalZOrder(), zb = b->node_->globalZOrder();
            if (za != zb) return za > zb;
            // at() relies on each bound node being reachable from its root through
            // sortedChildren(); a node missed by the numbering would make it throw.
            const std::size_t ia = index.at(a->node_), ib = index.at(b->node_);
            if (ia != ib) return ia > ib;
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
    // The old touch is cancelled inside this walk. If a cancel handler stops the dispatch, the
    // loop below offers the new touch to nobody and it is stored without claimers.
    if (touches_.contains(id)) finishTouch(id, touches_.at(id).touch.location, true);

    const Touch touch{id, location, location, location};
    std::vector<EventListener*> claimers;
    for (EventListener* l : ordered(ListenerKind::Touch)) {
        if (stopped_) break;
        // The get cannot mismatch: ordered() filtered by kind(), which is the variant's index.
        const TouchListener& t = std::get<TouchListener>(l->callbacks_);
        // Checked again because an earlier handler may have removed or disabled this listener
        // since the snapshot was taken.
        if (!receives(l) || !t.onBegan) continue;
        if (!t.onBegan(touch)) continue;
        claimers.push_back(l);
        // Swallowing ends the offer but keeps earlier claimers: if A claims without swallow and B
        // claims with it, both follow the finger and C below them is never asked.
        if (t.swallow) break;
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
    // After a touch begun at (10, 10), a move to (14, 10) reports (10, 10) as previous and (14,
    // 10) as current.
    stored.previousLocation = stored.location;
    stored.location = location;
    // Copies: handlers may end this touch, begin others or remove listeners.
    const Touch touch = stored;
    const std::vector<EventListener*> claimers = it->second.claimers;
    for (EventListener* l : claimers) {
        if (stopped_) break;
        const TouchListener& t = std::get<TouchListener>(l->callbacks_);
        if (receives(l) && t.onMoved) t.onMoved(touch);
    }
}

void EventDispatcher::touchEnded(int id, Vec2 location) {
    finishTouch(id, location, false);
}

void EventDispatcher::touchCancelled(int id, Vec2 location) {
    finishTouch(id, location, true);
}

void EventDispatcher::finishTouch(int id, Vec2 location, bool cancelled) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    Walk walk(*this);
    TouchState state = std::move(it->second);
    // The entry goes before any handler runs, so a handler that ends the same finger again finds
    // nothing and no claimer is told twice. The claimers now live only in the local state, out of
    // sweep()'s reach; the open walk keeps them valid.
    touches_.erase(it);
    state.touch.previousLocation = state.touch.location;
    state.touch.location = location;
    for (EventListener* l : state.claimers) {
        if (stopped_) break;
        // A claimer that is disabled, or whose node is not running, at this moment gets no end or
        // cancel later either, since the touch is already forgotten.
        if (!receives(l)) continue;
        const TouchListener& t = std::get<TouchListener>(l->callbacks_);
        const auto& handler = cancelled ? t.onCancelled : t.onEnded;
        if (handler) handler(state.touch);
    }
}

// ---- keys and acceleration ----

void EventDispatcher::keyReleased(KeyCode key) {
    // Keys have no claim or swallow: the walk goes down the whole order unless a handler calls
    // stopDispatch().
    Walk walk(*this);
    for (EventListener* l : ordered(ListenerKind::Keyboard)) {
        if (stopped_) break;
        const KeyboardListener& k = std::get<KeyboardListener>(l->callbacks_);
        if (receives(l) && k.onKeyReleased) k.onKeyReleased(key);
    }
}

void EventDispatcher::acceleration(const Acceleration& sample) {
    Walk walk(*this);
    const Acceleration copy = sample;  // a handler may change what `sample` refers to
    // The order is fixed here, so a listener added by a handler waits for the next sample; one
    // with no callback set is passed over without ending the loop.
    for (EventListener* l : ordered(ListenerKind::Acceleration)) {
        if (stopped_) break;
        const AccelerationListener& a = std::get<AccelerationListener>(l->callbacks_);
        if (receives(l) && a.onAcceleration) a.onAcceleration(copy);
    }
}

}  // namespace engine
