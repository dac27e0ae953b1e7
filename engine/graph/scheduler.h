// Scheduler: per-frame update callbacks bound to a node (timelines, particle systems), and the
// queue of tasks that other threads hand to the main thread (network, downloads, capture).
//
//   engine::scheduler().scheduleUpdate(this, [this](double dt) { advance(dt); });
//   engine::scheduler().post([=] { onDone(result); });     // any thread
//
// Updates run in the order they were scheduled, only while their node is running, and may schedule,
// unschedule or remove nodes during the walk (changes are applied after it). A node's updates go
// with it. Posted tasks run on the main thread at the next frame, in the order they were posted;
// post() is the only call that is safe from other threads.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>
#include "engine/core/engine.h"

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
    // wait-net waits until none is outstanding. Any thread.
    void beginBackgroundWork();
    void endBackgroundWork();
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
    int outstanding_ = 0;
};

}  // namespace engine
