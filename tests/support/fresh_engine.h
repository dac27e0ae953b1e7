// A fresh engine for every test: made before the test's fixture is built and torn down after it is
// gone, so that no test sees what another left and none resets a service by hand.
//
//   TEST(Thing, Works) { engine::director().frame(1.0 / 30); }   // the engine is already there
//   testsupport::restartEngine();   // a new process as far as the engine can tell (relaunch)
#pragma once

#include "engine/system/engine.h"

namespace testsupport {

// The engine of the running test.
engine::Engine& currentEngine();
// Tears the running test's engine down and makes a new one in its place.
engine::Engine& restartEngine();
// Tears the running test's engine down now: for a fixture's TearDown when the scenes still running
// point into the fixture, which goes before the engine otherwise would.
void endEngine();

}  // namespace testsupport
