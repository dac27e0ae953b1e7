/*
 * Checks one value at a time and hands it back, so a reader can nest calls, such as text around
 * field, without testing results. A failed check throws Error, which unwinds through the reader to
 * parse(). What field, object and list return are references into the parsed document, which
 * parse() destroys when it returns, so a table must copy what it keeps.
 */
#include "common/json_table.h"

namespace jsontable {

void onlyKeys(const json& object, std::initializer_list<const char*> known,
              const std::string& where) {
    for (const auto& [name, value] : object.items()) {
        bool ok = false;
        for (const char* k : known) ok = ok || name == k;
        if (!ok) throw Error(where + "unknown key \"" + name + "\"");
    }
}

const json& field(const json& object, const char* name, const std::string& where) {
    // On a value that is not an object find() also gives end(), so the problem reads as a missing
    // key.
    const auto it = object.find(name);
    if (it == object.end()) throw Error(where + "no \"" + name + "\"");
    return *it;
}

const json& object(const json& v, const std::string& what) {
    if (!v.is_object()) throw Error(what + " is not an object");
    return v;
}

const json& list(const json& v, const std::string& what, std::size_t least) {
    if (!v.is_array()) throw Error(what + " is not a list");
    if (v.size() < least) {
        throw Error(what + " has " + std::to_string(v.size()) + " elements, not at least " +
                    std::to_string(least));
    }
    return v;
}

std::string text(const json& v, const std::string& what) {
    if (!v.is_string()) throw Error(what + " is not a string");
    return v.get<std::string>();
}

engine::Seconds seconds(const json& v, const std::string& what) {
    // Integers and zero pass: 2 comes back as 2.0.
    if (!v.is_number() || v.get<double>() < 0) throw Error(what + " is not a number of seconds");
    return v.get<double>();
}

int whole(const json& v, const std::string& what) {
    // Goes by how the number is written: 2.0 is parsed as floating point and refused.
    if (!v.is_number_integer()) throw Error(what + " is not a whole number");
    return v.get<int>();
}

bool flag(const json& v, const std::string& what) {
    if (!v.is_boolean()) throw Error(what + " is not true or false");
    return v.get<bool>();
}

engine::Vec2 point(const json& v, const std::string& what) {
    // The size is tested before v[0] and v[1] are touched, as indexing a const array past its end
    // is undefined.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
        throw Error(what + " is not [x, y]");
    }
    return {v[0].get<float>(), v[1].get<float>()};
}

}  // namespace jsontable
