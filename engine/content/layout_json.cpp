/*
 * Loads layout documents and turns single JSON values into typed C++ values. readDocument hands
 * out a shared, read-only parsed tree, from the run's cache when it can; callers wrap the tree's
 * objects in Fields. The typed getters of Fields all go through one private read, which looks a
 * key up and passes its value to one of the as... converters. Converters stay silent and only tell
 * whether a value fits; Fields does the logging, because it knows the file and the place.
 */
#include "engine/content/layout_json.h"

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/platform/files.h"

namespace engine::layoutjson {

void warn(const std::string& file, const std::string& where, const std::string& what) {
    if (where.empty()) {
        log("layout %s: %s", file.c_str(), what.c_str());
    } else {
        log("layout %s: %s: %s", file.c_str(), where.c_str(), what.c_str());
    }
}

// The cache is keyed by full path, while log lines name the file as the caller wrote it. Every
// failure returns before the document is kept, so a bad file is read and logged again at each
// call.
std::shared_ptr<const json> readDocument(const std::string& file) {
    const std::string path = engine::files().fullPath(file);
    DocumentCache* cache = documentCache();
    if (cache && !path.empty()) {
        if (auto kept = cache->find(path)) return kept;
    }
    // Its version taken before it is read: a file that changes meanwhile is read again next time.
    const std::optional<FileVersion> version =
        cache ? FileVersion::of(path) : std::optional<FileVersion>();
    const std::optional<std::string> text = Files::readFile(path);
    if (!text) {
        warn(file, "", "not found");
        return nullptr;
    }
    // The false turns parse exceptions off: malformed text comes back as a discarded value, which
    // is tested next.
    auto doc = std::make_shared<json>(json::parse(*text, nullptr, false));
    if (doc->is_discarded()) {
        warn(file, "", "not a JSON document");
        return nullptr;
    }
    if (!doc->is_object()) {
        warn(file, "", "the document is not a JSON object");
        return nullptr;
    }
    // A version exists only when there is a cache, so this test also guards the cache pointer.
    if (version) cache->keep(path, *version, doc);
    return doc;
}

std::optional<float> asNumber(const json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    // Beyond float range the value would turn into infinity and poison every transform.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(d);
}

// Goes through double, which holds every int exactly: 15.0 gives 15, 15.5 gives nullopt. The range
// test must come before the cast, since converting a double that does not fit an int is undefined.
std::optional<int> asInteger(const json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(d);
}

std::optional<bool> asBool(const json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

std::optional<std::string> asString(const json& v) {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

std::optional<Vec2> asPair(const json& v) {
    if (!v.is_array() || v.size() != 2) return std::nullopt;
    const std::optional<float> x = asNumber(v[0]), y = asNumber(v[1]);
    if (!x || !y) return std::nullopt;
    return Vec2{*x, *y};
}

// 2 gives {2, 2}; [2, 3] is no number and falls through to asPair.
std::optional<Vec2> asNumberOrPair(const json& v) {
    if (const std::optional<float> n = asNumber(v)) return Vec2{*n, *n};
    return asPair(v);
}

// The pointer leads into the document, so it is good only while the caller holds that document.
const json* Fields::find(std::string_view key) const {
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

// A field that is present as JSON null is found and handed to the converter, so it is logged as a
// wrong type and not treated as absent.
template <class T, class As>
std::optional<T> Fields::read(std::string_view key, As as, const char* description) const {
    const json* v = find(key);
    if (!v) return std::nullopt;
    std::optional<T> value = as(*v);
    if (!value) warn(std::string(key) + " is not " + description);
    return value;
}

std::optional<float> Fields::number(std::string_view key) const {
    return read<float>(key, asNumber, "a number");
}

std::optional<int> Fields::integer(std::string_view key) const {
    return read<int>(key, asInteger, "an integer");
}

std::optional<bool> Fields::boolean(std::string_view key) const {
    return read<bool>(key, asBool, "true or false");
}

std::optional<std::string> Fields::string(std::string_view key) const {
    return read<std::string>(key, asString, "a string");
}

std::optional<Vec2> Fields::pair(std::string_view key) const {
    return read<Vec2>(key, asPair, "a pair of numbers");
}

std::optional<Vec2> Fields::numberOrPair(std::string_view key) const {
    return read<Vec2>(key, asNumberOrPair, "a number or a pair of numbers");
}

// An empty array is returned like any other, so callers must tell null from empty themselves.
const json* Fields::array(std::string_view key) const {
    const json* v = find(key);
    if (v && !v->is_array()) {
        warn(std::string(key) + " is not an array");
        return nullptr;
    }
    return v;
}

const json* Fields::object(std::string_view key) const {
    const json* v = find(key);
    if (v && !v->is_object()) {
        warn(std::string(key) + " is not an object");
        return nullptr;
    }
    return v;
}

// Only logs: the object is left as it is and the caller goes on reading the fields it knows.
void Fields::rejectUnknown(std::initializer_list<std::string_view> known) const {
    for (const auto& [key, value] : object_.items()) {
        bool found = false;
        for (std::string_view k : known) found = found || k == key;
        if (!found) warn("unknown field \"" + key + "\" ignored");
    }
}

}  // namespace engine::layoutjson
