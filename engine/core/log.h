// Debug log: free-form lines to the trace as "log" events, and to standard error when verbose.
//
//   engine::log("layout %s: not found", file);
//   engine::setLogVerbose(options.verbose);     // --verbose: the terminal gets them too
// Logging is on by default: the trace records every line. The terminal stays quiet unless verbose
// output is asked for (a child's game prints nothing on every tap); setLogQuiet(true) silences it
// even then (tests). Errors the user must see are not log lines: the runner prints those itself.
// The lines go to the trace of the engine that is alive (its service slot, service.h) and carry the
// name the engine was given; before and after an engine's life they reach the terminal only, as
// "engine: ...". Main thread only.
#pragma once

#include <string>

namespace engine {

// printf-style; one line, no trailing newline needed.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Also prints each line on standard error (off by default).
void setLogVerbose(bool verbose);

// Silences standard error output even when verbose (the trace still gets the lines).
void setLogQuiet(bool quiet);

// A log line the player should see although nothing failed (the game runs without sound): on
// standard error whatever --verbose says, unless quiet; in the trace as a "log" event like any.
void notice(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What the user must see (a bad command line, no display, a trace that cannot be written): always
// on standard error, whatever --verbose says, prefixed with the application's name.
void printError(const std::string& message);

// The name that prefixes terminal lines; the engine object sets it for its life, empty restores
// "engine".
void setLogProgramName(std::string name);

}  // namespace engine
