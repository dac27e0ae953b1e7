// Layout JSON: reading a layout document and its typed fields, for the layout loader (layout.cpp)
// and the timeline loader (layout_timeline.cpp). Not for game code.
//
//   auto doc = engine::layoutjson::readDocument("exitMenu.csb");   // null if missing or not JSON
//   engine::layoutjson::Fields f(*doc, "exitMenu.csb", "");
//   std::optional<Vec2> p = f.pair("position");  // absent: nullopt; wrong type: nullopt + log line
//
// Every problem is one log line that names the file and the place in the document
// ("layout exitMenu.csb: root/text: position is not [x, y]"); the caller skips that part and goes
// on. Main thread only (it logs).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/content/kept_files.h"
#include "engine/core/geometry.h"
#include "engine/core/service.h"

namespace engine::layoutjson {

using nlohmann::json;

// One problem of `file`, at `where` ("" for the document itself): one log line.
void warn(const std::string& file, const std::string& where, const std::string& what);

// The document's top-level object; null, with one log line, when the file is missing, is not JSON
// or is not a JSON object. While a DocumentCache is in its slot, a document read before comes
// from it as long as its file is unchanged.
std::shared_ptr<const json> readDocument(const std::string& file);

// The documents a run has read, parsed: the same layouts are shown again and again (every scene's
// exit menu, the title's parts each time it comes back), and parsing is most of loading one. Each
// is kept while its file is unchanged (kept_files.h). Only whole, well-formed documents are kept,
// so every problem is still logged where it is met. The runner keeps one for the run (runMain);
// without one every document is read afresh. Main thread only.
using DocumentCache = KeptFiles<json>;

inline DocumentCache* documentCache() {
    return ServiceSlot<DocumentCache>::find();
}

// ---- plain values (nullopt when `v` is not of that type) ----

std::optional<float> asNumber(const json& v);
// A whole number that fits an int (15 and 15.0 both count).
std::optional<int> asInteger(const json& v);
std::optional<bool> asBool(const json& v);
std::optional<std::string> asString(const json& v);
// [a, b] of numbers.
std::optional<Vec2> asPair(const json& v);
// A number n as {n, n}, or [a, b].
std::optional<Vec2> asNumberOrPair(const json& v);

// The fields of one JSON object of a document. Each getter gives nullopt quietly when the field is
// absent and logs one line when it is there with the wrong type.
class Fields {
public:
    Fields(const json& object, std::string file, std::string where)
        : object_(object), file_(std::move(file)), where_(std::move(where)) {}

    bool has(std::string_view key) const { return object_.contains(key); }
    std::optional<float> number(std::string_view key) const;
    std::optional<int> integer(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<Vec2> pair(std::string_view key) const;
    std::optional<Vec2> numberOrPair(std::string_view key) const;
    // The field when it is an array (null when absent, or logged when not an array).
    const json* array(std::string_view key) const;
    // The field when it is an object (null when absent, or logged when not an object).
    const json* object(std::string_view key) const;
    // One log line for each field not in `known`.
    void rejectUnknown(std::initializer_list<std::string_view> known) const;
    // One log line about this object.
    void warn(const std::string& what) const { layoutjson::warn(file_, where_, what); }

    const std::string& file() const { return file_; }
    const std::string& where() const { return where_; }

private:
    // The value of `key`, or null when absent.
    const json* find(std::string_view key) const;
    // Reads `key` with `as`; logs "KEY is not DESCRIPTION" when present and of the wrong type.
    template <class T, class As>
    std::optional<T> read(std::string_view key, As as, const char* description) const;

    const json& object_;
    std::string file_;
    std::string where_;
};

}  // namespace engine::layoutjson
