// GlideHome: the glide that takes a dragged thing let go in the wrong place back to where it
// started. A finger that takes it again on the way makes it the finger's: the glide keeps its time
// (whatever follows it in a sequence still comes when it would have) but no longer moves it.
//
//   item->run(engine::sequence(std::make_unique<GlideHome>(0.5, start, [this] { return held_; }),
//                              engine::delay(0.2), engine::call([this] { backInPlace(); })));
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/time.h"
#include "engine/graph/actions.h"

class GlideHome : public engine::FiniteAction {
public:
    // From wherever the node is when the glide starts to `to`, in `duration` seconds, straight and
    // at an even pace; `held` says whether a finger has it now.
    GlideHome(engine::Seconds duration, engine::Vec2 to, std::function<bool()> held);

    void start(engine::Node* target) override;
    void apply(double t) override;
    std::unique_ptr<engine::FiniteAction> cloneFinite() const override;

private:
    engine::Vec2 to_;
    engine::Vec2 from_;
    std::function<bool()> held_;
};
