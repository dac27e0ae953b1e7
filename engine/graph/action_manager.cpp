#include <algorithm>

#include "engine/graph/action.h"
#include "engine/graph/node.h"

namespace engine {

Action* ActionManager::add(std::unique_ptr<Action> action, Node* target) {
    if (!action || !target) return nullptr;
    Action* raw = action.get();
    raw->start(target);
    // Appending to entries_ during the walk is safe by index, but the new action would be stepped
    // in the frame it was started from; queue it so every action starts on the following update.
    (walking_ ? pending_ : entries_)
        .push_back({target, std::move(action), false, firstStepForNew()});
    return raw;
}

void ActionManager::remove(Action* action) {
    if (!action) return;
    for (auto* list : {&pending_, &entries_}) {
        for (Entry& e : *list) {
            if (e.action.get() != action || e.dead) continue;
            e.action->stop();
            e.dead = true;
            // A queued action has not run yet, so no code on the stack is inside it: drop it now.
            if (list == &pending_ || !walking_) dropDead(*list);
            return;
        }
    }
}

void ActionManager::removeAllFor(const Node* target) {
    if (!target) return;
    for (auto* list : {&entries_, &pending_}) {
        for (Entry& e : *list) {
            if (e.target != target || e.dead) continue;
            e.action->stop();
            e.dead = true;
        }
    }
    dropDead(pending_);
    if (!walking_) dropDead(entries_);
}

std::size_t ActionManager::countFor(const Node* target) const {
    auto live = [&](const Entry& e) { return !e.dead && e.target == target; };
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), live) +
                                    std::count_if(pending_.begin(), pending_.end(), live));
}

std::size_t ActionManager::size() const {
    auto live = [](const Entry& e) { return !e.dead; };
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), live) +
                                    std::count_if(pending_.begin(), pending_.end(), live));
}

void ActionManager::update(double dt) {
    if (walking_) return;  // an action cannot advance time for every other action from its step
    walking_ = true;
    beforeUpdate_ = false;
    ++serial_;
    // By index: entries_ does not grow during the walk (new actions go to pending_), and entries
    // are only marked dead, never erased, until the walk is over.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // A dead entry's target may already be destroyed: test `dead` before touching it.
        if (e.dead || e.firstStep > serial_ || !e.target->isRunning()) continue;
        e.action->step(dt);
        // The step may have stopped this action (dead is set then) or finished it.
        if (!e.dead && e.action->isDone()) e.dead = true;
    }
    walking_ = false;
    dropDead(entries_);
    for (Entry& e : pending_) entries_.push_back(std::move(e));
    pending_.clear();
}

void ActionManager::clear() {
    for (auto* list : {&entries_, &pending_}) {
        for (Entry& e : *list) {
            e.action->stop();
            e.dead = true;
        }
    }
    dropDead(pending_);
    if (!walking_) dropDead(entries_);
}

void ActionManager::dropDead(std::vector<Entry>& list) {
    // The list is made whole before any action is destroyed: destroying one destroys its callbacks'
    // captures, which may destroy nodes and so call back into removeAllFor().
    std::vector<std::unique_ptr<Action>> dropped;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].dead) {
            dropped.push_back(std::move(list[i].action));
        } else {
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        }
    }
    list.resize(kept);
}

}  // namespace engine
