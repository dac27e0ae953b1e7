#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/trace.h"

namespace engine {

namespace {
bool g_quiet = false;
}

void setLogQuiet(bool quiet) {
    g_quiet = quiet;
}

void log(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (!g_quiet) std::fprintf(stderr, "minimart: %s\n", buffer);
    // Lines from before or after the engine's life reach the terminal only.
    if (Engine* e = Engine::current()) e->trace().emit("log", {{"msg", std::string(buffer)}});
}

}  // namespace engine
