/*
 * Turns a shop's JSON document into a ShoppingData. The reader checks the top-level fields first,
 * then the voices, then each item row, which refers to a voice by number and may fall back on the
 * shop's own pause. A broken rule throws an Error whose text says where it is, and
 * jsontable::parse runs the reader on behalf of parseShopTable(). Each shop's accessor keeps its
 * parsed table in a local static and returns a reference to it.
 */
#include "scenes/shopping/shop_table.h"

#include "common/json_table.h"
#include "shops/crockery.json.h"
#include "shops/fruitveg.json.h"
#include "shops/grocery.json.h"

using engine::Vec2;

namespace {

using namespace jsontable;

// Reads one row. `where` is a prefix such as "item 3: ", put before each field name so that an
// error points at its row.
ShoppingItem readItem(const json& e, const std::vector<std::string>& voices,
                      engine::Seconds secondPause, const std::string& where) {
    object(e, where + "the row");
    // A new row field has to be listed here as well as read below.
    onlyKeys(e,
             {"start", "voice", "pauseFrame", "dropSound", "secondPause", "raise", "cover",
              "flipAfter", "handAfter", "cartAfter", "popupAfter"},
             where);
    ShoppingItem item;
    item.start = point(field(e, "start", where), where + "start");
    const int voice = whole(field(e, "voice", where), where + "voice");
    // Voices are numbered from 1 in the document: with four voices, 2 picks voices[1], while 0 and
    // 5 throw. Without this check the index below could fall outside the list.
    if (voice < 1 || voice > static_cast<int>(voices.size())) {
        throw Error(where + "voice " + std::to_string(voice) + " is not one of the " +
                    std::to_string(voices.size()) + " voices");
    }
    item.voice = voices[voice - 1];
    item.pauseFrame = whole(field(e, "pauseFrame", where), where + "pauseFrame");
    item.dropSound = whole(field(e, "dropSound", where), where + "dropSound");
    // A row's own pause wins; otherwise the shop's is copied in, so users of the item need no
    // fallback. With a shop pause of 1, a row saying 2 gets 2 and a silent row gets 1.
    item.secondPause =
        e.contains("secondPause") ? seconds(e["secondPause"], where + "secondPause") : secondPause;
    // From here on the keys are optional, and an absent one leaves the default from ShoppingItem.
    if (e.contains("raise")) item.raise = flag(e["raise"], where + "raise");
    if (e.contains("cover")) item.cover = text(e["cover"], where + "cover");
    if (e.contains("flipAfter")) item.flipAfter = flag(e["flipAfter"], where + "flipAfter");
    if (e.contains("handAfter")) item.handAfter = point(e["handAfter"], where + "handAfter");
    if (e.contains("cartAfter")) item.cartAfter = point(e["cartAfter"], where + "cartAfter");
    if (e.contains("popupAfter")) item.popupAfter = flag(e["popupAfter"], where + "popupAfter");
    return item;
}

ShoppingData readTable(const json& doc) {
    if (!doc.is_object()) throw Error("not a JSON object");
    onlyKeys(
        doc,
        {"scene", "layout", "startVoice", "voices", "home", "sound", "next", "hand", "nextScene",
         "lastDropBurst", "dropSoundAfter", "secondPause", "completionLoop", "zAtStart", "items"},
        "");
    ShoppingData d;
    d.scene = text(field(doc, "scene", ""), "scene");
    d.layout = text(field(doc, "layout", ""), "layout");
    d.startVoice = text(field(doc, "startVoice", ""), "startVoice");
    d.home = point(field(doc, "home", ""), "home");
    d.sound = point(field(doc, "sound", ""), "sound");
    d.next = point(field(doc, "next", ""), "next");
    d.hand = point(field(doc, "hand", ""), "hand");
    d.nextTarget = text(field(doc, "nextScene", ""), "nextScene");
    // Spelled out as a word in the document; an unknown word is an error and does not fall back to
    // the struct's default.
    const std::string burst = text(field(doc, "lastDropBurst", ""), "lastDropBurst");
    if (burst == "withDropSound") {
        d.lastDropBurst = LastDropBurst::withDropSound;
    } else if (burst == "atCompletion") {
        d.lastDropBurst = LastDropBurst::atCompletion;
    } else {
        throw Error("lastDropBurst \"" + burst + "\" is neither withDropSound nor atCompletion");
    }
    d.dropSoundAfter = seconds(field(doc, "dropSoundAfter", ""), "dropSoundAfter");
    // Must be read before the items, which take it as their default pause.
    d.secondPause = seconds(field(doc, "secondPause", ""), "secondPause");
    if (doc.contains("completionLoop")) {
        d.completionLoop = text(doc["completionLoop"], "completionLoop");
    }
    if (doc.contains("zAtStart")) {
        const json& z = doc["zAtStart"];
        if (!z.is_object()) throw Error("zAtStart is not an object");
        for (const auto& [name, value] : z.items()) {
            d.zAtStart[name] = whole(value, "zAtStart/" + name);
        }
    }
    // Kept only while reading: each item gets a copy of its voice's name, so the finished table
    // needs no voice list.
    std::vector<std::string> voices;
    const json& v = list(field(doc, "voices", ""), "voices");
    for (std::size_t i = 0; i < v.size(); ++i) {
        voices.push_back(text(v[i], "voices[" + std::to_string(i) + "]"));
    }
    const json& items = field(doc, "items", "");
    // Refusing an empty list here is what makes items.back() below valid.
    if (!items.is_array() || items.empty()) throw Error("items is not a list of items");
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Numbered as the game numbers items, from 1.
        d.items.push_back(
            readItem(items[i], voices, d.secondPause, "item " + std::to_string(i + 1) + ": "));
    }
    // The last item's chain ends in completion: steps before a next turn would never run.
    const ShoppingItem& last = d.items.back();
    // An explicit false for flipAfter or popupAfter passes, but handAfter or cartAfter is refused
    // whatever point it holds, since its mere presence counts as a step.
    if (last.flipAfter || last.handAfter || last.cartAfter || last.popupAfter) {
        throw Error("item " + std::to_string(d.items.size()) +
                    ": the last item has steps before a next turn, which it does not have");
    }
    return d;
}

}  // namespace

ShoppingData parseShopTable(std::string_view text, std::string_view shop) {
    // The shop's name goes along as "shop grocery", for example, to label messages about that
    // document.
    return jsontable::parse<ShoppingData>(text, "shop " + std::string(shop), readTable);
}

const ShoppingData& groceryTable() {
    // Initialised on the first call only, so later calls return the same object and the reference
    // stays valid while the game runs. ShoppingScene's constructor takes such a reference.
    static const ShoppingData table = parseShopTable(shopdoc::grocery, "grocery");
    return table;
}

const ShoppingData& vegnFruitsTable() {
    // The document and its label are called fruitveg, unlike the function, so look for that name
    // in log lines.
    static const ShoppingData table = parseShopTable(shopdoc::fruitveg, "fruitveg");
    return table;
}

const ShoppingData& crockeryTable() {
    static const ShoppingData table = parseShopTable(shopdoc::crockery, "crockery");
    return table;
}
