// The endless shake of the hint hands and of the shops' next button: a move by `by` over `each`,
// then back by the same over `each`, forever. The moves are relative, so the node swings between
// where it was when the shake started and that place plus `by`; a position set meanwhile shifts
// the whole swing. It ends only when the node's actions are stopped or the node goes.
//
//   shakeForever(hand, {1, -10}, 0.4);
// Main thread only.
#pragma once

#include "engine/core/geometry.h"
#include "engine/core/time.h"

namespace engine {
class Node;
}  // namespace engine

void shakeForever(engine::Node* node, engine::Vec2 by, engine::Seconds each);
