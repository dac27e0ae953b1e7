// ParseError and the limits shared by the command-line parser (options.h) and the input-script
// parser (script.h).
//
//   auto parsed = engine::parseScript(text, "demo.txt");
//   if (auto* err = std::get_if<engine::ParseError>(&parsed)) fprintf(stderr, "%s\n", ...);
// Plain data, any thread.
#pragma once

#include <string>

namespace engine {

// What is wrong with a command line or a script, ready to print: "--seconds: 'abc' is not a
// number", "demo.txt:3: wait: 'x' is not a number of seconds".
struct ParseError {
    std::string message;
};

// The longest simulated time an option or a script command may name (about 11.5 days), so that the
// runner can turn seconds into frames without overflow.
inline constexpr double kMaxSeconds = 1e6;

// The most frames a scripted drag may take (about 4.6 hours at 60 frames a second).
inline constexpr int kMaxDragFrames = 1000000;

}  // namespace engine
