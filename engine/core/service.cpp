/*
 * Ends the process when ServiceSlot::get() finds its slot empty.
 */
#include "engine/core/service.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

void serviceMissing() {
    std::fprintf(stderr, "engine: a service was used while no engine is alive\n");
    // Returning would break [[noreturn]] and let get() dereference null.
    std::abort();
}

}  // namespace engine
