// EventDispatcher: hands touches, key releases and acceleration samples to listeners, in the order
// the player sees the screen: the node drawn on top first.
//
//   auto& events = engine::events();
//   touch_ = engine::ListenerHandle(events, events.addTouchListener(
//       {.onBegan = [this](const engine::Touch& t) { return hit(t.location); },  // true: claimed
//        .swallow = true},
//       this));                                                                 // bound to this
//       node
//   keys_ = engine::ListenerHandle(events, events.addKeyboardListenerFixed(
//       {.onKeyReleased = [this](engine::KeyCode k) { onKey(k); }}, 3));
//
// Listeners belong to the dispatcher. The add calls return a ListenerId: a slot index and the
// slot's generation, all zero for "nothing added". removeListener(), setEnabled() and contains()
// check the generation on every use, so an id kept past its listener's removal (removeAll()
// included) names nothing: it never reaches the listener that took the slot next. An object whose
// listener calls back into it holds a ListenerHandle, which removes the listener when the object
// goes (and does nothing if the listener is gone already). A node's listeners go with the node:
// Node calls removeListenersFor() when a subtree leaves the tree or is destroyed.
//
// Order. Listeners with a fixed priority below 0 come first (lower first), then the scene-graph
// listeners (bound to a node) from the node drawn last to the node drawn first (global z-order,
// then tree order: a node, its children with negative local z before it, the others after it), then
// the fixed priorities 0 and up (lower first). Equal priorities, and listeners of the same node, go
// in registration order. A scene-graph listener receives nothing while its node is not running; a
// disabled listener receives nothing.
//
// Touches go one by one, each finger tracked by its id. onBegan is offered down the order until a
// listener that claims it (returns true) has `swallow` set; every claimer, and only the claimers,
// then get the finger's moves and its end or cancel. A began for a finger that is already down
// cancels the old touch first. Key releases and acceleration go to every listener, in order.
//
// Changes during a dispatch. Handlers may add and remove listeners (every one of them, their own
// included) and run any code in the middle of a dispatch, and may dispatch again (nesting):
//   - a removed listener gets nothing more, not even the rest of a touch it had claimed (that
//     touch's moves and end are dropped for it); it is freed only once the outermost dispatch is
//     over, so a handler may go on running after removing its own listener;
//   - a listener added during a dispatch does not get the event being dispatched (each walk goes
//     over the order taken at its start); it takes part from the next event on;
//   - stopDispatch() (the run is ending) keeps the event being dispatched from every listener not
//     yet reached, in every nested walk.
// An id that is null, stale or from nowhere is ignored by removeListener() and setEnabled().
// A null node is a programmer's mistake: logged (one line), nothing is added.
// A running callback may remove its own listener but must not assign a new one to itself.
// The director traces the input it hands over ("touch", "key"); the dispatcher traces nothing.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <variant>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/service.h"
#include "engine/input/touch.h"

namespace engine {

class Node;

// Keys the game reacts to. The platform maps its keys onto these: Escape and the Android Back key
// arrive as Back; the dispatcher only delivers codes.
enum class KeyCode { Unknown, Back, Backspace, Enter, Space };

// One accelerometer sample, in g, with its time stamp in seconds.
struct Acceleration {
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

// What a listener listens to.
enum class ListenerKind { Touch, Keyboard, Acceleration };

// Names one registered listener: its slot and the slot's generation when it was added. All zero is
// null. A slot's generation changes when its listener is removed, so an old id never names the
// listener that reuses the slot.
struct ListenerId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(ListenerId, ListenerId) = default;
};

class EventDispatcher;

// Owns one listener: removes it when the handle is destroyed, reset or assigned over. Movable,
// not copyable. Harmless when the listener is gone already (removeAll(), its node destroyed). The
// dispatcher must outlive the handle (the shared one is never destroyed).
class ListenerHandle {
public:
    ListenerHandle() = default;
    ListenerHandle(EventDispatcher& dispatcher, ListenerId id)
        : dispatcher_(&dispatcher), id_(id) {}
    ~ListenerHandle() { reset(); }
    ListenerHandle(ListenerHandle&& other) noexcept { *this = std::move(other); }
    ListenerHandle& operator=(ListenerHandle&& other) noexcept;
    ListenerHandle(const ListenerHandle&) = delete;
    ListenerHandle& operator=(const ListenerHandle&) = delete;

    // Removes the listener (if it is still registered) and forgets it.
    void reset();
    ListenerId id() const { return id_; }
    // True while the listener is registered.
    bool active() const;

private:
    EventDispatcher* dispatcher_ = nullptr;
    ListenerId id_;
};

// Touches one by one: a plain struct, filled with designated initialisers. Unset callbacks are
// skipped (an unset onBegan never claims).
struct TouchListener {
    std::function<bool(const Touch&)> onBegan = {};      // true: the touch is claimed
    std::function<void(const Touch&)> onMoved = {};      // claimed touches only
    std::function<void(const Touch&)> onEnded = {};      // claimed touches only
    std::function<void(const Touch&)> onCancelled = {};  // claimed touches only
    bool swallow = false;  // a touch this listener claims is not offered to listeners below
};

// Key releases.
struct KeyboardListener {
    std::function<void(KeyCode)> onKeyReleased = {};
};

// Accelerometer samples.
struct AccelerationListener {
    std::function<void(const Acceleration&)> onAcceleration = {};
};

// A registered listener: what it listens with and the dispatcher's bookkeeping.
class EventListener {
public:
    using Callbacks = std::variant<TouchListener, KeyboardListener, AccelerationListener>;
    explicit EventListener(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    ListenerKind kind() const { return static_cast<ListenerKind>(callbacks_.index()); }
    // Its id while registered.
    ListenerId id() const { return id_; }
    bool isEnabled() const { return enabled_; }
    // The node it is bound to (scene-graph priority), null for a fixed priority.
    Node* node() const { return node_; }

private:
    friend class EventDispatcher;
    Callbacks callbacks_;
    ListenerId id_;
    Node* node_ = nullptr;
    int priority_ = 0;
    std::uint64_t order_ = 0;  // registration order
    bool enabled_ = true;
    bool removed_ = false;
};

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // ---- registration: each returns the listener's id, null if `listener` or `node` is null ----
    // Scene-graph priority: bound to `node`, ordered by where the node is drawn.
    ListenerId addTouchListener(TouchListener listener, Node* node);
    // Fixed priority: below 0 before every scene-graph listener, 0 and up after them.
    ListenerId addTouchListenerFixed(TouchListener listener, int priority);
    ListenerId addKeyboardListener(KeyboardListener listener, Node* node);
    ListenerId addKeyboardListenerFixed(KeyboardListener listener, int priority);
    ListenerId addAccelerationListener(AccelerationListener listener, Node* node);
    ListenerId addAccelerationListenerFixed(AccelerationListener listener, int priority);

    // Removes one listener (ignored if the id is null or stale).
    void removeListener(ListenerId id);
    // Removes every listener bound to `node` (not those of its children).
    void removeListenersFor(const Node* node);
    // Removes every listener.
    void removeAll();
    // A disabled listener receives nothing until enabled again; its claims are kept.
    void setEnabled(ListenerId id, bool enabled);
    // The event being dispatched goes to no listener that has not had it yet (the run is ending).
    // Outside a dispatch it does nothing.
    void stopDispatch();

    // True while the listener `id` names is registered and not removed.
    bool contains(ListenerId id) const;
    // Listeners registered and not removed.
    std::size_t size() const;
    // Listeners of `kind` that would receive an event now: enabled, and bound to a running node
    // or to none.
    std::size_t receiving(ListenerKind kind) const { return ordered(kind).size(); }
    // Fingers down (began and not yet ended or cancelled).
    std::size_t touchCount() const { return touches_.size(); }

    // ---- entry points (the director calls these once a frame's input is in) ----
    void touchBegan(int id, Vec2 location);
    void touchMoved(int id, Vec2 location);
    void touchEnded(int id, Vec2 location);
    void touchCancelled(int id, Vec2 location);
    void keyReleased(KeyCode key);
    void acceleration(const Acceleration& sample);

private:
    struct TouchState {
        Touch touch;
        // In dispatch order. Plain pointers do not outlive their listeners: sweep() drops removed
        // claimers before it frees them.
        std::vector<EventListener*> claimers;
    };
    // One entry per id index: the listener living there now (null if none) and the generation its
    // id carries.
    struct Slot {
        EventListener* listener = nullptr;
        std::uint32_t generation = 1;
    };
    // Counts nested walks; the outermost one frees removed listeners when it ends.
    class Walk {
    public:
        explicit Walk(EventDispatcher& d) : d_(d) { ++d_.depth_; }
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        EventDispatcher& d_;
    };

    ListenerId adopt(std::unique_ptr<EventListener> listener, Node* node, int priority, bool bound);
    EventListener* find(ListenerId id) const;
    void markRemoved(EventListener* listener);
    // The listeners of `kind` that would receive an event now, in dispatch order.
    std::vector<EventListener*> ordered(ListenerKind kind) const;
    bool receives(const EventListener* listener) const;
    // Finishes a touch: its claimers get onEnded (or onCancelled).
    void finishTouch(int id, Vec2 location, bool cancelled);
    // Frees removed listeners unless a walk is in progress.
    void sweep();

    std::vector<std::unique_ptr<EventListener>> listeners_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::map<int, TouchState> touches_;
    std::uint64_t nextOrder_ = 0;
    int depth_ = 0;
    bool anyRemoved_ = false;
    bool stopped_ = false;  // stopDispatch() during the current outermost dispatch
};

// The event dispatcher of the engine that is alive.
inline EventDispatcher& events() {
    return ServiceSlot<EventDispatcher>::get();
}

}  // namespace engine
