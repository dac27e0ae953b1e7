/*
 * Runs per-node callbacks on each update() and hands work from other threads to the main thread.
 * During the walk the entry list keeps its length: additions wait in pending_ and removals only
 * mark entries, and both are settled afterwards. Posted tasks and completions share one mutex, and
 * runPosted() calls them with it released.
 */
#include "engine/graph/scheduler.h"

#include <algorithm>

#include "engine/graph/node.h"

namespace engine {

void Scheduler::scheduleUpdate(Node* node, std::function<void(double)> update) {
    // Dropping the old entry keeps one per node. The new one goes to the end of the order and, if
    // added during a walk, first runs in the next update().
    unscheduleAll(node);
    Entry entry{node, std::move(update)};
    if (walking_) {
        pending_.push_back(std::move(entry));
    } else {
        entries_.push_back(std::move(entry));
    }
}

void Scheduler::unscheduleAll(const Node* node) {
    auto drop = [node](Entry& e) { return e.node == node; };
    if (walking_) {
        for (Entry& e : entries_) {
            if (e.node == node) e.dead = true;
        }
    } else {
        std::erase_if(entries_, drop);
    }
    std::erase_if(pending_, drop);
}

bool Scheduler::isScheduled(const Node* node) const {
    auto live = [node](const Entry& e) { return e.node == node && !e.dead; };
    return std::any_of(entries_.begin(), entries_.end(), live) ||
           std::any_of(pending_.begin(), pending_.end(), live);
}

void Scheduler::update(double dt) {
    walking_ = true;
    // Index loop: entries_ does not grow during the walk (additions go to pending_).
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // The mark is tested first, since a dead entry's node may already be destroyed.
        if (entries_[i].dead || !entries_[i].node->isRunning()) continue;
        // Copy: the callback may unschedule itself, which only marks the entry.
        auto fn = entries_[i].update;
        fn(dt);
    }
    walking_ = false;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    for (Entry& e : pending_) entries_.push_back(std::move(e));
    pending_.clear();
}

void Scheduler::post(std::function<void()> task) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(task));
}

void Scheduler::runPosted() {
    std::vector<std::function<void()>> tasks;
    std::map<std::uint64_t, std::function<void()>> completions;
    {
        // Held only for the swap: a task may call post(), which would deadlock on a held mutex.
        std::lock_guard lock(postedMutex_);
        tasks.swap(posted_);
        completions.swap(completions_);
    }
    for (auto& task : tasks) task();
    // The map is sorted by ticket: 4 runs before 5 even if 5 finished first, once both are queued.
    for (auto& [ticket, completion] : completions) completion();
}

std::size_t Scheduler::postedCount() const {
    std::lock_guard lock(postedMutex_);
    return posted_.size() + completions_.size();
}

std::uint64_t Scheduler::beginBackgroundWork() {
    std::lock_guard lock(postedMutex_);
    ++outstanding_;
    return nextTicket_++;
}

void Scheduler::finishBackgroundWork(std::uint64_t ticket, std::function<void()> completion) {
    std::lock_guard lock(postedMutex_);
    completions_.emplace(ticket, std::move(completion));
    --outstanding_;
}

void Scheduler::abandonBackgroundWork() {
    std::lock_guard lock(postedMutex_);
    --outstanding_;
}

int Scheduler::outstandingWork() const {
    std::lock_guard lock(postedMutex_);
    return outstanding_;
}

// Leaves outstanding_ alone: work in flight still has to end itself, and a completion it brings
// later is queued as usual.
void Scheduler::clear() {
    entries_.clear();
    pending_.clear();
    std::lock_guard lock(postedMutex_);
    posted_.clear();
    completions_.clear();
}

}  // namespace engine
