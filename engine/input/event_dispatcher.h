// EventDispatcher: hands touches, key releases and acceleration samples to listeners, in the order
// the player sees the screen: the node drawn on top first.
//
//   auto l = std::make_unique<engine::TouchListener>();
//   l->onBegan = [](const engine::Touch& t) { return hit(t.location); };  // true: claimed
//   engine::events().addTouchListener(std::move(l), this);  // bound to this node
//
// Listeners belong to the dispatcher; the add calls return a handle (a plain pointer, valid until
// the listener is removed) for removeListener() and setEnabled(). A node's listeners go with the
// node: Node calls removeListenersFor() when a subtree leaves the tree or is destroyed.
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
//     over the order taken at its start); it takes part from the next event on.
// A handle that is not (or no longer) registered is ignored by removeListener() and setEnabled().
// A null listener or a null node is a programmer's mistake: logged (one line), nothing is added.
// A running callback may remove its own listener but must not assign a new one to itself.
// The director traces the input it hands over ("touch", "key"); the dispatcher traces nothing.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/geometry.h"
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

// Common part of every listener: the dispatcher's bookkeeping.
class EventListener {
public:
    virtual ~EventListener() = default;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    ListenerKind kind() const { return kind_; }
    bool isEnabled() const { return enabled_; }
    // The node it is bound to (scene-graph priority), null for a fixed priority.
    Node* node() const { return node_; }

protected:
    explicit EventListener(ListenerKind kind) : kind_(kind) {}

private:
    friend class EventDispatcher;
    ListenerKind kind_;
    Node* node_ = nullptr;
    int priority_ = 0;
    std::uint64_t order_ = 0;  // registration order
    bool enabled_ = true;
    bool removed_ = false;
};

// Touches one by one. Unset callbacks are skipped (an unset onBegan never claims).
struct TouchListener : EventListener {
    TouchListener() : EventListener(ListenerKind::Touch) {}

    std::function<bool(const Touch&)> onBegan;      // true: the touch is claimed
    std::function<void(const Touch&)> onMoved;      // claimed touches only
    std::function<void(const Touch&)> onEnded;      // claimed touches only
    std::function<void(const Touch&)> onCancelled;  // claimed touches only
    bool swallow = false;  // a touch this listener claims is not offered to listeners below
};

// Key releases.
struct KeyboardListener : EventListener {
    KeyboardListener() : EventListener(ListenerKind::Keyboard) {}

    std::function<void(KeyCode)> onKeyReleased;
};

// Accelerometer samples.
struct AccelerationListener : EventListener {
    AccelerationListener() : EventListener(ListenerKind::Acceleration) {}

    std::function<void(const Acceleration&)> onAcceleration;
};

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // ---- registration: each returns the handle, or null if `listener` or `node` is null ----
    // Scene-graph priority: bound to `node`, ordered by where the node is drawn.
    TouchListener* addTouchListener(std::unique_ptr<TouchListener> listener, Node* node);
    // Fixed priority: below 0 before every scene-graph listener, 0 and up after them.
    TouchListener* addTouchListenerFixed(std::unique_ptr<TouchListener> listener, int priority);
    KeyboardListener* addKeyboardListener(std::unique_ptr<KeyboardListener> listener, Node* node);
    KeyboardListener* addKeyboardListenerFixed(std::unique_ptr<KeyboardListener> listener,
                                               int priority);
    AccelerationListener* addAccelerationListener(std::unique_ptr<AccelerationListener> listener,
                                                  Node* node);
    AccelerationListener* addAccelerationListenerFixed(
        std::unique_ptr<AccelerationListener> listener, int priority);

    // Removes one listener (ignored if not registered).
    void removeListener(EventListener* listener);
    // Removes every listener bound to `node` (not those of its children).
    void removeListenersFor(const Node* node);
    // Removes every listener.
    void removeAll();
    // A disabled listener receives nothing until enabled again; its claims are kept.
    void setEnabled(EventListener* listener, bool enabled);

    // True while `listener` is registered and not removed.
    bool contains(const EventListener* listener) const;
    // Listeners registered and not removed.
    std::size_t size() const;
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
        std::vector<TouchListener*> claimers;  // in dispatch order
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

    EventListener* adopt(std::unique_ptr<EventListener> listener, Node* node, int priority,
                         bool bound);
    EventListener* find(const EventListener* listener) const;
    void markRemoved(EventListener* listener);
    // The listeners of `kind` that would receive an event now, in dispatch order.
    std::vector<EventListener*> ordered(ListenerKind kind) const;
    bool receives(const EventListener* listener) const;
    // Finishes a touch: its claimers get onEnded (or onCancelled).
    void finishTouch(int id, Vec2 location, bool cancelled);
    // Frees removed listeners unless a walk is in progress.
    void sweep();

    std::vector<std::unique_ptr<EventListener>> listeners_;
    std::map<int, TouchState> touches_;
    std::uint64_t nextOrder_ = 0;
    int depth_ = 0;
    bool anyRemoved_ = false;
};

}  // namespace engine
