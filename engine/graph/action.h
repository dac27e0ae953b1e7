// Action: something that changes a node over time (move, scale, fill, wait, call back), and the one
// action manager that runs every action, keyed by its target node.
//
//   node->run(sequence(delay(1.0f), call([] { ... })));
//   node->stopActions();
//
// Time is in seconds, never frames: step(dt) returns the part of dt the action did not use once it
// has finished, so that a sequence hands the leftover to its next action and long chains do not
// drift. The manager steps actions in the order they were started; an action whose target is not
// running (not yet in a running scene, or exited) waits. Actions may start, stop and remove nodes
// (their own target included) from inside a step: the manager marks such changes and applies them
// after its walk. A destroyed node's actions go with it. Main thread only.
//
// Changes during the manager's walk (update):
//   - an action started during the walk is queued and takes its first step at the next update;
//   - stopping an action (remove, removeAllFor, a node removed or destroyed) marks it stopped at
//     once: it is not stepped again, and a sequence or repeat in the middle of its own step stops
//     before touching its target again (stop() reaches every part). The stopped action stays alive
//     until the walk ends, so the code that is running inside it returns safely;
//   - finished actions are dropped after their last step.
// On bad input: a null action or target given to add() is ignored (add returns null).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/service.h"

namespace engine {

class Node;

class Action {
public:
    virtual ~Action() = default;
    // Called once when the action starts on `target` (also when a sequence or repeat restarts it).
    virtual void start(Node* target) { target_ = target; }
    // Advances by dt seconds. Returns the time left over after finishing (0 while not finished).
    virtual double step(double dt) = 0;
    virtual bool isDone() const = 0;
    // A fresh copy, not started (repeat and sequence restart their parts through start()).
    virtual std::unique_ptr<Action> clone() const = 0;
    Node* target() const { return target_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // Marks the action (and every part it holds) stopped: it does nothing more, even when this is
    // called from inside its own step. The manager calls it; composite actions pass it on.
    virtual void stop() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

protected:
    Node* target_ = nullptr;
    int tag_ = -1;
    bool stopped_ = false;
};

class ActionManager {
public:
    // Starts `action` on `target` (called by Node::run); returns the action, null if either
    // is null. During a walk the action is queued and first stepped at the next update.
    Action* add(std::unique_ptr<Action> action, Node* target);
    // Stops one action (no effect for an action the manager does not hold, e.g. a sequence's part).
    void remove(Action* action);
    // Stops every action of `target` (a removed or destroyed node's actions go this way).
    void removeAllFor(const Node* target);
    // Actions of `target` not yet finished or stopped, queued ones included.
    std::size_t countFor(const Node* target) const;
    // Steps every action whose target is running, in the order they were started.
    void update(double dt);
    // Drops every action (tests, shutdown).
    void clear();
    // Actions held and not yet finished or stopped, queued ones included.
    std::size_t size() const;

    // The director calls this as a frame starts, before the frame's input: anything started from
    // then until the frame's update began at this frame's time, so its first step is the next
    // frame's (a 1.5 s delay started by a tap ends 1.5 s after the tap, not one frame sooner).
    void beginFrame() { beforeUpdate_ = true; }
    // Updates so far.
    std::uint64_t serial() const { return serial_; }
    // The update in which something started now takes its first step.
    std::uint64_t firstStepForNew() const { return beforeUpdate_ ? serial_ + 2 : serial_ + 1; }

private:
    struct Entry {
        Node* target;
        std::unique_ptr<Action> action;
        bool dead = false;
        std::uint64_t firstStep = 0;  // the update that steps it first
    };
    // Drops the dead entries of `list`, keeping the order of the others.
    static void dropDead(std::vector<Entry>& list);

    std::vector<Entry> entries_;  // in the order the actions were started
    std::vector<Entry> pending_;  // started during the walk; appended after it
    bool walking_ = false;
    bool beforeUpdate_ = false;
    std::uint64_t serial_ = 0;
};

// The action manager of the engine that is alive.
inline ActionManager& actions() {
    return ServiceSlot<ActionManager>::get();
}

}  // namespace engine
