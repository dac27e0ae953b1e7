// libFuzzer target for layout documents (make fuzz-layout): the node tree and the timeline of one
// document, the timeline then put on its first and its last frame and played for a few steps, as
// a scene does with it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/content/layout.h"
#include "engine/content/timeline.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzfiles::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::write("fuzz.csb", data, size);
    std::unique_ptr<engine::Node> root = engine::loadLayout("fuzz.csb");
    std::unique_ptr<engine::Timeline> timeline = engine::loadTimeline("fuzz.csb");
    engine::Timeline* running = engine::runTimeline(*root, std::move(timeline));
    running->gotoFrameAndPause(0);
    running->gotoFrameAndPause(running->data().frameCount - 1);
    for (const engine::Animation& animation : running->data().animations) {
        running->play(animation.name, true);
        for (int i = 0; i < 3; ++i) running->step(0.25);
    }
    return 0;
}
