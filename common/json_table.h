// Reading the game's compiled-in JSON tables (a shop's items, the cake's grid, the boards): the
// checks every table makes of its fields, each saying where the problem is, and the one way a bad
// table ends, an empty table and one log line.
//
//   ShopTable t = jsontable::parse<ShopTable>(text, "shop grocery", [](const json& doc) {
//       jsontable::onlyKeys(doc, {"scene", "items"}, "");
//       ShopTable t;
//       t.scene = jsontable::text(jsontable::field(doc, "scene", ""), "scene");
//       return t;
//   });
//
// A reader throws jsontable::Error with the problem ("item 3: voice 5 is not one of the 3
// voices"); parse() logs "<what>: <problem>" (or "<what>: the table is not JSON") and gives T{}.
// `where` is the prefix of the object a field is read from ("item 3: ", or "" at the top), `what`
// the full name of a value. Main thread only (it logs).
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/geometry.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace jsontable {

using json = nlohmann::json;

// A problem of the table, said where it is.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Refuses a key not in `known`: a misspelt key would otherwise quietly leave its part out.
void onlyKeys(const json& object, std::initializer_list<const char*> known,
              const std::string& where);
// The field `name` of `object`, which must be there.
const json& field(const json& object, const char* name, const std::string& where);
// `object` itself, which must be a JSON object.
const json& object(const json& v, const std::string& what);
// A list, of at least `least` elements.
const json& list(const json& v, const std::string& what, std::size_t least = 0);

std::string text(const json& v, const std::string& what);
// A duration: a number of seconds, not negative.
engine::Seconds seconds(const json& v, const std::string& what);
int whole(const json& v, const std::string& what);
bool flag(const json& v, const std::string& what);
// [x, y].
engine::Vec2 point(const json& v, const std::string& what);

// The table `read` makes of the document `text`, or T{} and one log line naming `what`.
template <class T, class Read>
T parse(std::string_view text, std::string_view what, Read&& read) {
    const int n = static_cast<int>(what.size());
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        engine::log("%.*s: the table is not JSON", n, what.data());
        return T{};
    }
    try {
        return read(doc);
    } catch (const Error& e) {
        engine::log("%.*s: %s", n, what.data(), e.what());
        return T{};
    }
}

}  // namespace jsontable
