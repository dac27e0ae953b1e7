// check-content: checks the layout documents and files in assets/ against what the scenes need of
// them, so a layout edited in the wrong way fails the build's tests instead of a child's game.
//
//   check-content --assets assets tools/needs/*.json
//
// Each needs file lists layouts with the node paths, animations and frames a scene relies on, the
// visibility some nodes must have at frame 0, how the root must be placed, the poses nodes must
// hold at the frames a scene shows paused, and the files that must be found through the search
// paths (the same ones the game appends at launch). A needs file may also list a scene's controls,
// what a tap acts on (buttons, the girls), as layout nodes placed as the scene places their layout
// and as pictures the scene puts up in code; no two controls of a scene may overlap, nor may the
// exit dialog's buttons (as they lie when the dialog is open) overlap a control of a scene that has
// the dialog, since a tap on one would act on both. Exit status 0 when every need is met, 1 with
// one line per problem otherwise, 2 for bad arguments or a bad needs file.
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/layout.h"
#include "engine/content/timeline.h"
#include "engine/core/log.h"
#include "engine/graph/sprite.h"
#include "engine/platform/files.h"
#include "engine/render/texture.h"
#include "engine/system/engine.h"

using engine::Node;
using nlohmann::json;

namespace {

std::vector<std::string> problems;

void problem(const std::string& where, const std::string& what) {
    problems.push_back(where + ": " + what);
}

// The node at a '/' path below `root` (each part the first match, depth first, under the previous).
const Node* findPath(const Node& root, const std::string& path) {
    const Node* n = &root;
    std::stringstream parts(path);
    for (std::string part; n && std::getline(parts, part, '/');) n = n->findByName(part);
    return n;
}

bool near(float a, float b) {
    return a - b < 1e-3f && b - a < 1e-3f;
}

std::string showPair(float x, float y) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", x, y);
    return text;
}

// Where nodes must be at the frames a scene shows paused: e.g. a shop's item at its start position,
// unscaled, upright and visible at its own pause frame, since the game drags it from there. Each
// pose names a frame and a node path and any of position, anchor, scale (a number or a pair),
// rotation and visible.
void checkPoses(const json& need, const std::string& file, Node& root, engine::Timeline* timeline) {
    const json poses = need.value("poses", json::array());
    if (poses.empty()) return;
    if (!timeline) {
        problem(file, "poses are needed but there is no timeline");
        return;
    }
    for (const auto& pose : poses) {
        const int frame = pose.value("frame", 0);
        const std::string path = pose.value("node", "");
        const Node* n = findPath(root, path);
        if (!n) {
            problem(file, "no node at \"" + path + "\"");
            continue;
        }
        if (frame < 0 || frame >= timeline->data().frameCount) {
            problem(file, "pose frame " + std::to_string(frame) + " lies outside the timeline");
            continue;
        }
        timeline->gotoFrameAndPause(frame);
        const std::string at = "\"" + path + "\" at frame " + std::to_string(frame);
        if (pose.contains("position")) {
            const float x = pose["position"][0].get<float>(), y = pose["position"][1].get<float>();
            if (!near(n->position().x, x) || !near(n->position().y, y)) {
                problem(file, at + " is at " + showPair(n->position().x, n->position().y) +
                                  ", not " + showPair(x, y));
            }
        }
        if (pose.contains("anchor")) {
            const float x = pose["anchor"][0].get<float>(), y = pose["anchor"][1].get<float>();
            if (!near(n->anchor().x, x) || !near(n->anchor().y, y)) {
                problem(file, at + " has the anchor " + showPair(n->anchor().x, n->anchor().y) +
                                  ", not " + showPair(x, y));
            }
        }
        if (pose.contains("scale")) {
            const json& s = pose["scale"];
            const float x = s.is_array() ? s[0].get<float>() : s.get<float>();
            const float y = s.is_array() ? s[1].get<float>() : s.get<float>();
            if (!near(n->scaleX(), x) || !near(n->scaleY(), y)) {
                problem(file, at + " is scaled " + showPair(n->scaleX(), n->scaleY()) + ", not " +
                                  showPair(x, y));
            }
        }
        if (pose.contains("rotation") && !near(n->rotation(), pose["rotation"].get<float>())) {
            problem(file, at + " is turned by " + std::to_string(n->rotation()) + " degrees");
        }
        if (pose.contains("visible") && n->isVisible() != pose["visible"].get<bool>()) {
            problem(file, at + " must be " + (pose["visible"].get<bool>() ? "visible" : "hidden"));
        }
    }
    timeline->gotoFrameAndPause(0);
}

void checkLayout(const json& need) {
    const std::string file = need.value("file", "");
    if (file.empty()) {
        problem("needs", "a layout without \"file\"");
        return;
    }
    if (engine::files().fullPath(file).empty()) {
        problem(file, "not found through the search paths");
        return;
    }
    std::unique_ptr<Node> root = engine::loadLayout(file);
    std::unique_ptr<engine::Timeline> owned = engine::loadTimeline(file);
    engine::Timeline* timeline = engine::runTimeline(*root, std::move(owned));
    if (timeline) timeline->gotoFrameAndPause(0);

    for (const auto& name : need.value("children", json::array())) {
        if (!root->childByName(name.get<std::string>())) {
            problem(file, "no node \"" + name.get<std::string>() + "\" directly under the root");
        }
    }
    for (const auto& path : need.value("nodes", json::array())) {
        if (!findPath(*root, path.get<std::string>())) {
            problem(file, "no node at \"" + path.get<std::string>() + "\"");
        }
    }
    const int frames = timeline ? timeline->data().frameCount : 0;
    for (const auto& name : need.value("animations", json::array())) {
        const engine::Animation* a =
            timeline ? timeline->animation(name.get<std::string>()) : nullptr;
        if (!a) {
            problem(file, "no animation \"" + name.get<std::string>() + "\"");
        } else if (a->start < 0 || a->end < a->start || a->end >= frames) {
            problem(file, "animation \"" + a->name + "\" lies outside the timeline's " +
                              std::to_string(frames) + " frames");
        }
    }
    for (const auto& f : need.value("frames", json::array())) {
        const int frame = f.get<int>();
        if (frame < 0 || frame >= frames) {
            problem(file, "frame " + std::to_string(frame) + " lies outside the timeline's " +
                              std::to_string(frames) + " frames");
        }
    }
    // Visibility at frame 0, with the timeline applied (the pose the scene starts from).
    const json visibility = need.value("visibleAtStart", json::object());
    for (const auto& [path, visible] : visibility.items()) {
        const Node* n = findPath(*root, path);
        if (n && n->isVisible() != visible.get<bool>()) {
            problem(file,
                    "\"" + path + "\" must start " + (visible.get<bool>() ? "visible" : "hidden"));
        }
    }
    if (const json r = need.value("root", json::object()); !r.empty()) {
        if (r.value("atOrigin", false) &&
            !(near(root->position().x, 0) && near(root->position().y, 0))) {
            problem(file, "the root must sit at the origin");
        }
        if (r.value("unscaled", false) &&
            !(near(root->scaleX(), 1) && near(root->scaleY(), 1) && near(root->rotation(), 0))) {
            problem(file, "the root must be unscaled and unturned");
        }
        if (r.contains("size")) {
            const engine::Size s = root->contentSize();
            if (!near(s.width, r["size"][0].get<float>()) ||
                !near(s.height, r["size"][1].get<float>())) {
                problem(file, "the root must be " + r["size"].dump() + " in size");
            }
        }
    }
    // Buttons that the scene tests without looking at visibility must be off the screen (or of no
    // size) in the poses named: "start" (frame 0) or an animation's last frame. The root is placed
    // as the scene places it.
    if (const json reach = need.value("outOfReach", json::object()); !reach.empty() && timeline) {
        if (reach.contains("position")) {
            root->placeAt({reach["position"][0].get<float>(), reach["position"][1].get<float>()});
        }
        if (reach.contains("anchor")) {
            root->setAnchor({reach["anchor"][0].get<float>(), reach["anchor"][1].get<float>()});
        }
        const engine::Rect screen{{0, 0}, {960, 640}};
        for (const auto& pose : reach.value("at", json::array())) {
            const std::string name = pose.get<std::string>();
            const engine::Animation* a = timeline->animation(name);
            if (name != "start" && !a) continue;  // reported above when it is needed
            timeline->gotoFrameAndPause(name == "start" ? 0 : a->end);
            for (const auto& path : reach.value("nodes", json::array())) {
                const Node* n = findPath(*root, path.get<std::string>());
                if (!n) continue;
                const engine::Rect box = n->worldBoundingBox();
                const bool noSize = box.size.width <= 0 || box.size.height <= 0;
                if (!noSize && box.intersects(screen)) {
                    problem(file, "\"" + path.get<std::string>() +
                                      "\" is within reach of touches at " + name);
                }
            }
        }
        timeline->gotoFrameAndPause(0);
    }
    // Nodes whose boxes the scene tests against each other must not overlap.
    for (const auto& pair : need.value("apart", json::array())) {
        const Node* a = findPath(*root, pair[0].get<std::string>());
        const Node* b = findPath(*root, pair[1].get<std::string>());
        if (a && b && a->parent() == b->parent() && a->boundingBox().intersects(b->boundingBox())) {
            problem(file, "\"" + pair[0].get<std::string>() + "\" and \"" +
                              pair[1].get<std::string>() + "\" overlap");
        }
    }
    checkPoses(need, file, *root, timeline);
}

// ---- controls ----

// One control's rectangle in the scene's (world) space.
struct Control {
    std::string name;
    engine::Rect box;
};

// A scene's controls, and whether it has the exit dialog.
struct SceneControls {
    std::string scene;
    bool dialog = false;
    std::vector<Control> controls{};
};

std::vector<SceneControls> sceneControls;
std::vector<Control> dialogButtons;

engine::Vec2 pairOf(const json& j, engine::Vec2 fallback) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>()};
}

// The nodes at `paths` of `layout`, its root placed at `position` with `anchor`, at the frame
// `at` names ("start" or absent: frame 0; an animation: its last frame).
std::vector<Control> layoutControls(const json& entry, const std::string& where) {
    std::vector<Control> out;
    const std::string file = entry.value("layout", "");
    std::unique_ptr<Node> root = engine::loadLayout(file);
    if (engine::files().fullPath(file).empty()) {
        problem(where, "controls: no layout \"" + file + "\"");
        return out;
    }
    root->placeAt(pairOf(entry.value("position", json()), {0, 0}));
    root->setAnchor(pairOf(entry.value("anchor", json()), {0, 0}));
    engine::Timeline* timeline = engine::runTimeline(*root, engine::loadTimeline(file));
    const std::string at = entry.value("at", "start");
    if (timeline) {
        const engine::Animation* a = timeline->animation(at);
        if (at != "start" && !a) problem(where, "controls: no animation \"" + at + "\" in " + file);
        timeline->gotoFrameAndPause(a ? a->end : 0);
    }
    for (const auto& path : entry.value("nodes", json::array())) {
        const Node* n = findPath(*root, path.get<std::string>());
        if (!n) {
            problem(where, "controls: no node at \"" + path.get<std::string>() + "\" in " + file);
            continue;
        }
        out.push_back({path.get<std::string>(), n->worldBoundingBox()});
    }
    return out;
}

// A picture the scene puts up in code, centred on its position as a new sprite is.
std::optional<Control> pictureControl(const json& entry, const std::string& where) {
    const std::string name = entry.value("name", "");
    const std::string image = entry.value("image", "");
    auto sprite = std::make_unique<engine::Sprite>(image);
    if (sprite->contentSize().width <= 0) {
        problem(where, "controls: \"" + name + "\": no picture \"" + image + "\"");
        return std::nullopt;
    }
    sprite->placeAt(pairOf(entry.value("position", json()), {0, 0}));
    return Control{name, sprite->boundingBox()};
}

std::string showRect(const engine::Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g)-(%g, %g)", r.minX(), r.minY(), r.maxX(), r.maxY());
    return text;
}

void readControls(const json& needs, const std::string& needsFile) {
    if (const json c = needs.value("controls", json::object()); !c.empty()) {
        SceneControls sc{.scene = c.value("scene", needsFile), .dialog = c.value("dialog", false)};
        for (const auto& entry : c.value("layouts", json::array())) {
            for (Control& ctl : layoutControls(entry, sc.scene)) sc.controls.push_back(ctl);
        }
        for (const auto& entry : c.value("pictures", json::array())) {
            if (auto ctl = pictureControl(entry, sc.scene)) sc.controls.push_back(*ctl);
        }
        sceneControls.push_back(std::move(sc));
    }
    if (const json d = needs.value("dialogButtons", json::object()); !d.empty()) {
        for (Control& ctl : layoutControls(d, "exit dialog")) dialogButtons.push_back(ctl);
    }
}

// Rectangles that only touch along an edge overlap too: the scenes' hit tests include the edges.
void checkControls() {
    for (const SceneControls& sc : sceneControls) {
        const auto& cs = sc.controls;
        for (std::size_t i = 0; i < cs.size(); ++i) {
            for (std::size_t j = i + 1; j < cs.size(); ++j) {
                if (cs[i].box.intersects(cs[j].box)) {
                    problem(sc.scene, "\"" + cs[i].name + "\" " + showRect(cs[i].box) + " and \"" +
                                          cs[j].name + "\" " + showRect(cs[j].box) + " overlap");
                }
            }
        }
        if (!sc.dialog) continue;
        for (const Control& b : dialogButtons) {
            for (const Control& c : cs) {
                if (b.box.intersects(c.box)) {
                    problem(sc.scene, "the exit dialog's \"" + b.name + "\" " + showRect(b.box) +
                                          " lies over \"" + c.name + "\" " + showRect(c.box));
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    engine::Engine engine;  // the layout loader finds files and textures through it
    std::string assets;
    std::vector<std::string> needsFiles;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            needsFiles.push_back(arg);
        } else {
            std::fprintf(stderr, "check-content: unexpected argument '%s'\n", arg.c_str());
            return 2;
        }
    }
    if (assets.empty() || needsFiles.empty()) {
        std::fprintf(stderr, "usage: check-content --assets DIR NEEDS.json...\n");
        return 2;
    }
    engine::setLogQuiet(true);
    auto& files = engine::files();
    files.setResourceRoot(assets);
    for (const char* path : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}) {
        files.addSearchPath(path);
    }
    for (const std::string& needsFile : needsFiles) {
        std::ifstream in(needsFile);
        const json needs = json::parse(in, nullptr, false);
        if (needs.is_discarded() || !needs.is_object()) {
            std::fprintf(stderr, "check-content: %s is not a JSON object\n", needsFile.c_str());
            return 2;
        }
        for (const auto& layout : needs.value("layouts", json::array())) checkLayout(layout);
        readControls(needs, needsFile);
        for (const auto& name : needs.value("files", json::array())) {
            if (files.fullPath(name.get<std::string>()).empty()) {
                problem(name.get<std::string>(), "not found through the search paths");
            }
        }
    }
    checkControls();
    for (const std::string& p : problems) std::printf("check-content: %s\n", p.c_str());
    std::printf("check-content: %zu problem(s) in %zu needs file(s)\n", problems.size(),
                needsFiles.size());
    return problems.empty() ? 0 : 1;
}
