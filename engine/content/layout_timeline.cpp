// The "timeline" object of a layout document, read into TimelineData.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "engine/content/layout.h"
#include "engine/content/layout_json.h"
#include "engine/core/text_escape.h"
#include "engine/platform/files.h"

namespace engine {

namespace {

using layoutjson::Fields;
using layoutjson::json;

// One spelling of "interp" in a document and the curve it selects. The match is exact, case
// included.
struct NamedInterpolation {
    const char* name;
    Interpolation value;
};
constexpr NamedInterpolation kInterpolations[] = {
    {"step", Interpolation::step},
    {"linear", Interpolation::linear},
    {"cubicIn", Interpolation::cubicIn},
    {"cubicOut", Interpolation::cubicOut},
    {"cubicInOut", Interpolation::cubicInOut},
    {"backInOut", Interpolation::backInOut},
};

// One spelling of "property" and the track property it selects, which in turn decides what type of
// value the track's keys must have.
struct NamedProperty {
    const char* name;
    TrackProperty value;
};
constexpr NamedProperty kProperties[] = {
    {"position", TrackProperty::position}, {"scale", TrackProperty::scale},
    {"rotation", TrackProperty::rotation}, {"visible", TrackProperty::visible},
    {"opacity", TrackProperty::opacity},   {"image", TrackProperty::image},
};

// The key's value as the property wants it; nullopt (the caller logs) when of the wrong type.
std::optional<decltype(Keyframe::value)> keyValue(TrackProperty property, const json& v) {
    // The property picks the stored type, not the look of the JSON: 2 under scale is stored as the
    // pair {2, 2}, 2 under rotation as a single float. A value that does not fit breaks out to the
    // nullopt at the end.
    switch (property) {
        case TrackProperty::position:
            if (auto p = layoutjson::asPair(v)) return *p;
            break;
        case TrackProperty::scale:
            if (auto p = layoutjson::asNumberOrPair(v)) return *p;
            break;
        case TrackProperty::rotation:
        case TrackProperty::opacity:
            if (auto n = layoutjson::asNumber(v)) return *n;
            break;
        case TrackProperty::visible:
            if (auto b = layoutjson::asBool(v)) return *b;
            break;
        case TrackProperty::image:
            if (auto s = layoutjson::asString(v)) return *s;
            break;
    }
    return std::nullopt;
}

// Completes the "value is not ..." line of readKey, so each text has to match what keyValue
// accepts for that property.
const char* valueDescription(TrackProperty property) {
    switch (property) {
        case TrackProperty::position:
            return "a pair of numbers";
        case TrackProperty::scale:
            return "a number or a pair of numbers";
        case TrackProperty::rotation:
        case TrackProperty::opacity:
            return "a number";
        case TrackProperty::visible:
            return "true or false";
        case TrackProperty::image:
            return "a string";
    }
    return "";
}

// Reads one entry of a track's "keys". A nullopt drops this key alone, and readTrack goes on with
// the next. Frame and value are required, and the first one that fails ends the reading; a bad
// "interp" only costs the key its curve.
std::optional<Keyframe> readKey(const json& object, TrackProperty property, const Fields& track,
                                std::size_t index) {
    const std::string where = track.where() + "/keys[" + std::to_string(index) + "]";
    if (!object.is_object()) {
        layoutjson::warn(track.file(), where, "not an object");
        return std::nullopt;
    }
    const Fields f(object, track.file(), where);
    f.rejectUnknown({"frame", "value", "interp"});
    Keyframe key;
    if (!f.has("frame")) {
        f.warn("no frame: key skipped");
        return std::nullopt;
    }
    const std::optional<int> frame = f.integer("frame");
    // A frame of the wrong type has been logged by the getter, so nothing is added here.
    if (!frame) return std::nullopt;
    if (*frame < 0) {
        f.warn("frame is negative: key skipped");
        return std::nullopt;
    }
    key.frame = *frame;
    if (!f.has("value")) {
        f.warn("no value: key skipped");
        return std::nullopt;
    }
    // Indexing a const json needs the key to exist, which the has test above ensures.
    auto value = keyValue(property, object["value"]);
    if (!value) {
        f.warn(std::string("value is not ") + valueDescription(property) + ": key skipped");
        return std::nullopt;
    }
    // Only image keys hold a string; for the other properties get_if gives null and the path check
    // is passed over. Sprite images in layout.cpp go through the same check.
    if (const auto* image = std::get_if<std::string>(&*value);
        image && !Files::staysInside(*image)) {
        f.warn("image " + shownName(*image) + " is outside the resource folders: key skipped");
        return std::nullopt;
    }
    key.value = std::move(*value);
    // Without a usable "interp" the key keeps the interpolation that Keyframe starts with.
    if (const std::optional<std::string> interp = f.string("interp")) {
        const auto* found = std::find_if(std::begin(kInterpolations), std::end(kInterpolations),
                                         [&](const auto& i) { return *interp == i.name; });
        if (found != std::end(kInterpolations)) {
            key.interpolation = found->value;
        } else {
            f.warn("unknown interp \"" + *interp + "\": linear");
        }
    }
    return key;
}

// A track that is returned has at least one key and its keys are in frame order. loadTimelineData
// relies on both when it takes the last key's frame as the track's end.
std::optional<Track> readTrack(const json& object, const std::string& file, std::size_t index) {
    const std::string where = "timeline/tracks[" + std::to_string(index) + "]";
    if (!object.is_object()) {
        layoutjson::warn(file, where, "not an object");
        return std::nullopt;
    }
    const Fields f(object, file, where);
    f.rejectUnknown({"node", "property", "keys"});
    Track track;
    // A missing "node" is allowed and leaves the name that Track starts with; a "node" of the
    // wrong type drops the whole track.
    if (f.has("node")) {
        const std::optional<std::string> node = f.string("node");
        if (!node) return std::nullopt;  // keying some other node than meant would be worse
        track.node = *node;
    }
    const std::optional<std::string> property = f.string("property");
    if (!property) {
        // The getter has logged a property of the wrong type, so only a missing one needs a line
        // here.
        if (!f.has("property")) f.warn("no property: track skipped");
        return std::nullopt;
    }
    const auto* found = std::find_if(std::begin(kProperties), std::end(kProperties),
                                     [&](const auto& p) { return *property == p.name; });
    if (found == std::end(kProperties)) {
        f.warn("unknown property \"" + *property + "\": track skipped");
        return std::nullopt;
    }
    // Set before the keys are read, because readKey judges each value by it.
    track.property = found->value;
    const json* keys = f.array("keys");
    if (!keys) return std::nullopt;  // absent: nothing to key; not an array: logged
    for (std::size_t i = 0; i < keys->size(); ++i) {
        // The index is the position in the document, not in track.keys, so log lines point at the
        // right entry even after earlier keys were skipped.
        if (auto key = readKey((*keys)[i], track.property, f, i)) {
            track.keys.push_back(std::move(*key));
        }
    }
    // Covers an empty "keys" array, which is dropped without a log line, as well as one whose keys
    // were all skipped.
    if (track.keys.empty()) return std::nullopt;
    // Keys may stand in any order in the document. The sort is stable, so keys on the same frame
    // keep their document order: frames 10, 0, 10 become 0, then the first 10, then the second.
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
    return track;
}

// The three fields are read before any is tested, so one load logs every field that is missing or
// of the wrong type.
std::optional<Animation> readAnimation(const json& object, const std::string& file,
                                       std::size_t index) {
    const std::string where = "timeline/animations[" + std::to_string(index) + "]";
    if (!object.is_object()) {
        layoutjson::warn(file, where, "not an object");
        return std::nullopt;
    }
    const Fields f(object, file, where);
    f.rejectUnknown({"name", "start", "end"});
    const std::optional<std::string> name = f.string("name");
    const std::optional<int> start = f.integer("start");
    const std::optional<int> end = f.integer("end");
    if (!name || !start || !end) {
        // A field of the wrong type has been logged already; say which one is missing otherwise.
        for (const char* k : {"name", "start", "end"}) {
            if (!f.has(k)) f.warn(std::string("no ") + k + ": animation skipped");
        }
        return std::nullopt;
    }
    // Both ends belong to the range, so start and end may be equal: 5 to 5 is one frame, while 5
    // to 4 is refused.
    if (*start < 0 || *end < *start) {
        f.warn("frames " + std::to_string(*start) + " to " + std::to_string(*end) +
               " are not a range: animation skipped");
        return std::nullopt;
    }
    return Animation{*name, *start, *end};
}

}  // namespace

// Every return gives usable data. The file name is set first, so even an empty timeline can tell
// which document it came from.
TimelineData loadTimelineData(const std::string& file) {
    TimelineData data;
    data.file = file;
    const std::shared_ptr<const json> doc = layoutjson::readDocument(file);
    if (!doc) return data;
    // Unknown top-level fields are not reported here; TreeLoader::document does that when the same
    // document's tree is loaded.
    const Fields top(*doc, file, "");
    const json* timeline = top.object("timeline");
    if (!timeline) return data;  // a layout without animation

    const Fields f(*timeline, file, "timeline");
    f.rejectUnknown({"fps", "frames", "animations", "tracks"});
    // An fps that is absent, of the wrong type or not above 0 leaves the rate that TimelineData
    // starts with.
    if (const std::optional<float> fps = f.number("fps")) {
        if (*fps > 0) {
            data.fps = *fps;
        } else {
            f.warn("fps is not above 0: 30 used");
        }
    }
    if (const json* animations = f.array("animations")) {
        for (std::size_t i = 0; i < animations->size(); ++i) {
            std::optional<Animation> a = readAnimation((*animations)[i], file, i);
            if (!a) continue;
            // The first animation of a name wins. Only accepted ones are compared, so a good "in"
            // after a skipped "in" is still taken.
            const bool taken = std::any_of(data.animations.begin(), data.animations.end(),
                                           [&](const Animation& b) { return b.name == a->name; });
            if (taken) {
                layoutjson::warn(file, "timeline/animations[" + std::to_string(i) + "]",
                                 "a second animation \"" + a->name + "\": skipped");
                continue;
            }
            data.animations.push_back(std::move(*a));
        }
    }
    if (const json* tracks = f.array("tracks")) {
        for (std::size_t i = 0; i < tracks->size(); ++i) {
            if (auto t = readTrack((*tracks)[i], file, i)) data.tracks.push_back(std::move(*t));
        }
    }
    // Without "frames" the timeline is as long as what it holds.
    int last = -1;
    for (const Animation& a : data.animations) last = std::max(last, a.end);
    for (const Track& t : data.tracks) last = std::max(last, t.keys.back().frame);
    // Frames count from 0, so a last frame of 59 makes 60 frames, and a timeline that holds
    // nothing makes -1 + 1 = 0. At the largest int the 1 is left off, since adding it would
    // overflow.
    data.frameCount = last == std::numeric_limits<int>::max() ? last : last + 1;
    // A given "frames" wins even when it is shorter than the content: 30 with a last key at 59
    // gives 30. A negative or mistyped one leaves the computed count.
    if (const std::optional<int> frames = f.integer("frames")) {
        if (*frames >= 0) {
            data.frameCount = *frames;
        } else {
            f.warn("frames is negative");
        }
    }
    return data;
}

// A document that cannot be read still gives a Timeline, built on empty data.
std::unique_ptr<Timeline> loadTimeline(const std::string& file) {
    return std::make_unique<Timeline>(loadTimelineData(file));
}

}  // namespace engine
