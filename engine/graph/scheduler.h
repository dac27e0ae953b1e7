// Scheduler: per-frame update callbacks bound to a node (timelines, particle systems), and the
// queue of tasks that other threads hand to the main thread (network, downloads, capture).
//
//   engine::scheduler().scheduleUpdate(this, [this](double dt) { advance(dt); });
//   engine::scheduler().post([=] { onDone(result); });     // any thread
//   auto ticket = engine::scheduler().beginBackgroundWork();        // main thread, at issue
//   engine::scheduler().finishBackgroundWork(ticket, [=] { ... });  // any thread, when done
//
// Updates run in the order they were scheduled, only while their node is running, and may schedule,
// unschedule or remove nodes during the walk (changes are applied after it). A node's updates go
// with it. Posted tasks run on the main thread at the next frame, in the order they were posted;
// post() and the background-work calls are the only ones that are safe from other threads.
// Background work (HTTP requests, downloads) is numbered when it is issued; its completions run
// after the plain posted tasks of the same frame, in the order the work was issued, whatever order
// the threads finished in. So a run that waits until no work is outstanding (the headless runner's
// wait-net) hands every completion over in issue order and gives the same trace every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>
#include "engine/core/service.h"

namespace engine {

class Node;

class Scheduler {
public:
    // One update per node: scheduling again replaces the callback.
    void scheduleUpdate(Node* node, std::function<void(double)> update);
    void unscheduleAll(const Node* node);
    bool isScheduled(const Node* node) const;
    // Calls every update whose node is running.
    void update(double dt);

    // Any thread: queues a task for the main thread.
    void post(std::function<void()> task);
    // Main thread: runs the tasks posted so far (tasks they post wait for the next call).
    void runPosted();
    std::size_t postedCount() const;
    // Background work that will post a completion (HTTP requests, downloads): the headless runner's
    // wait-net waits until none is outstanding. begin returns the work's ticket (issue order);
    // finish queues its completion and ends the work in one step, so the work never looks done
    // before its completion is queued; abandon ends work that will post nothing (shutdown).
    // Any thread.
    std::uint64_t beginBackgroundWork();
    void finishBackgroundWork(std::uint64_t ticket, std::function<void()> completion);
    void abandonBackgroundWork();
    int outstandingWork() const;

    void clear();

private:
    struct Entry {
        Node* node;
        std::function<void(double)> update;
        bool dead = false;
    };
    std::vector<Entry> entries_;
    std::vector<Entry> pending_;
    bool walking_ = false;
    mutable std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    std::map<std::uint64_t, std::function<void()>> completions_;  // by ticket
    std::uint64_t nextTicket_ = 0;
    int outstanding_ = 0;
};

// The scheduler of the engine that is alive.
inline Scheduler& scheduler() {
    return ServiceSlot<Scheduler>::get();
}

}  // namespace engine
