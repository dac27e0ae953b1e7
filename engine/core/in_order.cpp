#include "engine/core/in_order.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

void runInOrder(std::size_t count, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& then,
                std::span<const std::size_t> startOrder) {
#ifdef __EMSCRIPTEN__
    const std::size_t workers = 0;  // the browser build has one thread
    (void)startOrder;
#else
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers =
        count < 2 ? 0 : std::min<std::size_t>({count - 1, cores - 1, kMaxInOrderWorkers});
#endif
    if (workers == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            work(i);
            then(i);
        }
        return;
    }
#ifndef __EMSCRIPTEN__
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t next = 0;              // guarded by mutex: how many jobs are taken
    std::vector<char> done(count, 0);  // guarded by mutex
    // Takes the next job, or false when none is left.
    const auto take = [&](std::size_t& job) {
        std::lock_guard lock(mutex);
        if (next == count) return false;
        job = startOrder.size() == count ? startOrder[next] : next;
        ++next;
        return true;
    };
    const auto run = [&](std::size_t job) {
        work(job);
        {
            std::lock_guard lock(mutex);
            done[job] = 1;
        }
        finished.notify_all();
    };
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::size_t t = 0; t < workers; ++t) {
        threads.emplace_back([&] {
            for (std::size_t job = 0; take(job);) run(job);
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        // While job i is not finished, this thread works on later ones rather than wait.
        for (;;) {
            {
                std::unique_lock lock(mutex);
                if (done[i]) break;
                if (next == count) {
                    finished.wait(lock, [&] { return done[i] != 0; });
                    break;
                }
            }
            std::size_t job = 0;
            if (take(job)) run(job);
        }
        then(i);
    }
    for (std::thread& t : threads) t.join();
#endif
}

}  // namespace engine
