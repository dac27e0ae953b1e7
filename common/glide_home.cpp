/*
 * Moves a node in a straight line by overwriting its position from the fraction of time elapsed,
 * and skips the write while held_ returns true.
 */
#include "common/glide_home.h"

#include "engine/graph/node.h"

using engine::Vec2;

GlideHome::GlideHome(engine::Seconds duration, Vec2 to, std::function<bool()> held)
    : FiniteAction(duration), to_(to), held_(std::move(held)) {}

void GlideHome::start(engine::Node* target) {
    FiniteAction::start(target);
    from_ = target->position();
}

void GlideHome::apply(double t) {
    if (held_ && held_()) return;
    const auto f = static_cast<float>(t);
    // From x 100 to 300, t 0.25 gives 150.
    target_->placeAt({from_.x + (to_.x - from_.x) * f, from_.y + (to_.y - from_.y) * f});
}

std::unique_ptr<engine::FiniteAction> GlideHome::cloneFinite() const {
    return std::make_unique<GlideHome>(duration(), to_, held_);
}
