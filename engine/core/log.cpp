#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/core/service.h"
#include "engine/core/trace.h"

namespace engine {

namespace {
bool g_quiet = false;
bool g_verbose = false;
std::string g_programName;

// The application's name as the engine knows it; "engine" before and after an engine's life.
const char* programName() {
    return g_programName.empty() ? "engine" : g_programName.c_str();
}
}  // namespace

void setLogVerbose(bool verbose) {
    g_verbose = verbose;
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
    if (g_verbose && !g_quiet) std::fprintf(stderr, "%s: %s\n", programName(), buffer);
    // Lines from before or after the engine's life reach the terminal only.
    if (Trace* trace = ServiceSlot<Trace>::find())
        trace->emit("log", {{"msg", std::string(buffer)}});
}

void setLogProgramName(std::string name) {
    g_programName = std::move(name);
}

void notice(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (!g_quiet) std::fprintf(stderr, "%s: %s\n", programName(), buffer);
    if (Trace* trace = ServiceSlot<Trace>::find())
        trace->emit("log", {{"msg", std::string(buffer)}});
}

void printError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName(), message.c_str());
}

}  // namespace engine
