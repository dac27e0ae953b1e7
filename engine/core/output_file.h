// Output files the run writes as it goes (the trace, the monkey's replay), opened so that a named
// pipe nobody reads fails at once instead of holding the launch until a reader comes.
//
//   std::string why;
//   std::FILE* out = engine::openOutputFile("trace.jsonl", why);   // null: `why` says why
//
// The file is created or truncated (mode 0666 less the umask); once open, writes block as for any
// file. Any thread.
#pragma once

#include <cstdio>
#include <string>

namespace engine {

// The file at `path` open for writing, or null with the reason in `why` ("a pipe that nobody
// reads" for a named pipe without a reader, else the system's word).
std::FILE* openOutputFile(const std::string& path, std::string& why);

}  // namespace engine
