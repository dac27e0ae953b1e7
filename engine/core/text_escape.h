// Text escaping: makes any bytes safe to write as JSON text or to echo on a terminal.
//
//   std::string safe = engine::escapeInvalidUtf8(bytes);     // "caf\xE9" -> "caf\\xE9" (as text)
//   std::string shown = engine::shownToken(userToken);       // "'12x'", at most 40 characters
//
// Every byte that is not part of a well-formed UTF-8 sequence (a stray continuation byte, a cut
// sequence, an over-long form, a surrogate, anything above U+10FFFF) becomes the four characters
// \xNN, upper-case hex. Valid text passes through unchanged, so a JSON writer never meets bytes it
// refuses. A literal "\x41" in valid text is left alone: the escaping is for reading, not a
// reversible encoding. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// True when `text` is well-formed UTF-8 (the empty string is).
bool isValidUtf8(std::string_view text);

// `text` with each byte outside a well-formed UTF-8 sequence replaced by \xNN.
std::string escapeInvalidUtf8(std::string_view text);

// How a token from the command line or a script is echoed in an error message: in single quotes,
// invalid UTF-8 and control bytes (below 0x20 and 0x7F) as \xNN, cut after `maxChars` characters
// (a character is a valid UTF-8 sequence or one escaped byte) with "…" marking the cut
// inside the quotes.
std::string shownToken(std::string_view token, std::size_t maxChars = 40);

// A file or resource name in a message: shownToken with room for any real path (256).
inline std::string shownName(std::string_view name) {
    return shownToken(name, 256);
}

}  // namespace engine
