// Debug log: free-form lines to standard error and to the trace as "log" events.
//
//   engine::log(" __ %d  __ e = %d", touchState, 0);
// Logging is on by default; setQuiet(true) keeps standard error clean (tests) while the trace still
// records every line. Main thread only.
#pragma once

namespace engine {

// printf-style; one line, no trailing newline needed.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Silences standard error output (the trace still gets the lines).
void setLogQuiet(bool quiet);

}  // namespace engine
