/*
 * Repeats two opposite relative moves; {1, -10} over 0.4 s gives a swing of 0.8 s.
 */
#include "common/node_shake.h"

#include "engine/graph/actions.h"
#include "engine/graph/node.h"

void shakeForever(engine::Node* node, engine::Vec2 by, engine::Seconds each) {
    if (!node) return;
    node->run(engine::repeatForever(
        engine::sequence(engine::moveBy(each, by), engine::moveBy(each, {-by.x, -by.y}))));
}
