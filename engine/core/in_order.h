// In order: independent jobs run side by side on a few threads, their results taken up one by one
// in order on the calling thread as soon as each is ready.
//
//   engine::runInOrder(pictures.size(),
//                      [&](std::size_t i) { decoded[i] = decode(pictures[i]); },   // any thread
//                      [&](std::size_t i) { upload(decoded[i]); });                // this thread
// work(i) runs once for every i in [0, count), on worker threads and on the calling thread, and
// must touch nothing another job touches. The jobs are started in `startOrder` (a permutation of
// [0, count); empty: 0, 1, 2, ...): the longest first keeps every thread busy to the end. then(i)
// runs on the calling thread in order of i, each after its work(i) has finished, while later jobs
// may still be running: what a job makes is taken up (and can be freed) while the rest are made,
// instead of all of them being held at once. Returns when every job is done. The threads live for
// one call; with one job, one core, or no threads (the browser build) everything runs on the
// calling thread, in order.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace engine {

void runInOrder(std::size_t count, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& then,
                std::span<const std::size_t> startOrder = {});

// The most worker threads runInOrder starts besides the calling thread: enough for the pictures
// of a scene, few enough not to crowd a shared machine.
inline constexpr unsigned kMaxInOrderWorkers = 7;

}  // namespace engine
