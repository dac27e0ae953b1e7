// libFuzzer target for headless input scripts (make fuzz-script). Besides not crashing or
// throwing, a script that parses must keep its commands in file order, each naming a line of the
// text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "engine/runner/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = engine::parseScript(text, "fuzz.txt");
    const auto* script = std::get_if<engine::Script>(&parsed);
    if (!script) return 0;
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    int last = 0;
    for (const engine::ScriptCommand& c : script->commands) {
        if (c.line <= last || c.line > lines) std::abort();
        if (engine::commandWord(c.kind).empty()) std::abort();
        last = c.line;
    }
    return 0;
}
