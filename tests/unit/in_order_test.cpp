// runInOrder: every job once, its result taken up in order, on the calling thread.
#include "engine/core/in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

namespace {

TEST(RunInOrder, EveryJobOnceAndEachTakenUpInOrderAfterItFinished) {
    for (const std::size_t count : {0, 1, 2, 7, 40}) {
        SCOPED_TRACE(count);
        // Started in reverse (the longest first, say), still taken up 0, 1, 2, ...
        std::vector<std::size_t> reverse(count);
        std::iota(reverse.rbegin(), reverse.rend(), std::size_t{0});
        for (const bool reversed : {false, true}) {
            std::vector<std::atomic<int>> runs(count);
            std::vector<std::size_t> takenUp;
            const auto caller = std::this_thread::get_id();
            bool thenOnCaller = true, thenAfterWork = true;
            engine::runInOrder(
                count,
                [&](std::size_t i) {
                    // Uneven jobs, so that later ones often finish first.
                    std::this_thread::sleep_for(std::chrono::microseconds(i % 3 * 300));
                    ++runs[i];
                },
                [&](std::size_t i) {
                    thenOnCaller = thenOnCaller && std::this_thread::get_id() == caller;
                    thenAfterWork = thenAfterWork && runs[i] == 1;
                    takenUp.push_back(i);
                },
                reversed ? std::span<const std::size_t>(reverse) : std::span<const std::size_t>());
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << i;
            std::vector<std::size_t> inOrder(count);
            std::iota(inOrder.begin(), inOrder.end(), std::size_t{0});
            EXPECT_EQ(takenUp, inOrder);
            EXPECT_TRUE(thenOnCaller);
            EXPECT_TRUE(thenAfterWork);
        }
    }
}

}  // namespace
