#include "engine/graph/physics.h"

namespace engine {

int PhysicsWorld::addEdgeBox(const EdgeBoxDef& def) {
    bodies_.push_back({nextId_, def});
    return nextId_++;
}

void PhysicsWorld::removeBody(int id) {
    std::erase_if(bodies_, [id](const PhysicsBody& b) { return b.id == id; });
}

namespace {
// The outer rectangle of an edge box, its border included.
Rect outer(const EdgeBoxDef& d) {
    const float h = d.border / 2;
    return {{d.box.minX() - h, d.box.minY() - h},
            {d.box.size.width + d.border, d.box.size.height + d.border}};
}
// Edges of two boxes touch when the outer rectangles overlap and neither lies wholly inside the
// other's inner free space.
bool edgesTouch(const EdgeBoxDef& a, const EdgeBoxDef& b) {
    auto inner = [](const EdgeBoxDef& d) {
        const float h = d.border / 2;
        return Rect{{d.box.minX() + h, d.box.minY() + h},
                    {d.box.size.width - d.border, d.box.size.height - d.border}};
    };
    const Rect oa = outer(a), ob = outer(b), ia = inner(a), ib = inner(b);
    if (!oa.intersects(ob)) return false;
    auto strictlyInside = [](const Rect& in, const Rect& r) {
        return r.minX() > in.minX() && r.maxX() < in.maxX() && r.minY() > in.minY() &&
               r.maxY() < in.maxY();
    };
    return !strictlyInside(ia, ob) && !strictlyInside(ib, oa);
}
}  // namespace

int PhysicsWorld::step() {
    int accepted = 0;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        for (std::size_t j = i + 1; j < bodies_.size(); ++j) {
            if (!edgesTouch(bodies_[i].def, bodies_[j].def)) continue;
            const Contact contact{&bodies_[i], &bodies_[j]};
            if (!onContactBegin_ || onContactBegin_(contact)) ++accepted;
        }
    }
    return accepted;
}

}  // namespace engine
