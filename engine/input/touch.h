// Touch: one finger on the screen, as touch listeners see it.
//
//   listener->onMoved = [](const engine::Touch& t) { drag(t.location - t.previousLocation); };
//   if ((t.location - t.startLocation).length() < 10) ...   // a tap, not a drag
//   Each finger keeps its id from began to ended or cancelled; several may be down at once.
// Coordinates are design units (960 x 640, origin bottom-left), world space. A plain value; any
// thread may copy one, but touches are delivered on the main thread only.
#pragma once

#include "engine/core/geometry.h"

namespace engine {

struct Touch {
    int id = 0;             // the finger, stable from began to ended / cancelled
    Vec2 location;          // where the finger is now
    Vec2 previousLocation;  // where it was at the phase before (equal to location at began)
    Vec2 startLocation;     // where it went down
};

}  // namespace engine
