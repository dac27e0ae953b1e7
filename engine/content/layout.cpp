#include "engine/content/layout.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/layout_json.h"
#include "engine/core/text_escape.h"
#include "engine/graph/sprite.h"
#include "engine/platform/files.h"

namespace engine {

namespace {

using layoutjson::Fields;
using layoutjson::json;

// Builds the node tree of one document and of the documents it embeds.
class TreeLoader {
public:
    // The root of `file`'s tree; an empty node (logged) when the document cannot be read.
    std::unique_ptr<Node> document(const std::string& file);

private:
    // The node of one entry of `file`, its children included.
    std::unique_ptr<Node> entry(const json& object, const std::string& file,
                                const std::string& where, int depth);
    // The root of the document a "layout" entry embeds, or a plain node when it may not be read.
    std::unique_ptr<Node> embedded(const Fields& f, const std::string& embeddedFile);
    // Applies the entry's own fields (all but kind, image, file and children) to `node`.
    static void applyFields(Node& node, const Fields& f);

    // Counts one more node against kMaxLayoutNodes; false (logged once) when the budget is spent.
    bool takeNode(const Fields& f);

    std::vector<std::string> open_;  // documents being read, outermost first, as full paths
    int nodes_ = 0;                  // made so far, against kMaxLayoutNodes
};

// The name a document is known by while it is open: its full path, so that "a.csb" and
// "./a.csb" are the same document.
std::string documentKey(const std::string& file) {
    std::string path = engine::files().fullPath(file);
    return path.empty() ? file : path;
}

std::unique_ptr<Node> TreeLoader::document(const std::string& file) {
    const std::shared_ptr<const json> doc = layoutjson::readDocument(file);
    if (!doc) return std::make_unique<Node>();
    const Fields top(*doc, file, "");
    top.rejectUnknown({"version", "root", "timeline"});
    top.integer("version");  // only checked: every version so far reads the same
    const json* root = top.object("root");
    if (!root) {
        if (!top.has("root")) top.warn("no root node");
        return std::make_unique<Node>();
    }
    open_.push_back(documentKey(file));
    std::unique_ptr<Node> node = entry(*root, file, "root", 0);
    open_.pop_back();
    return node;
}

bool TreeLoader::takeNode(const Fields& f) {
    if (nodes_ == kMaxLayoutNodes) {
        f.warn("more than " + std::to_string(kMaxLayoutNodes) +
               " nodes with what it embeds: the rest is not loaded");
    }
    if (nodes_ > kMaxLayoutNodes) return false;
    return ++nodes_ <= kMaxLayoutNodes;
}

std::unique_ptr<Node> TreeLoader::entry(const json& object, const std::string& file,
                                        const std::string& where, int depth) {
    const Fields f(object, file, where);
    if (!takeNode(f)) return std::make_unique<Node>();
    f.rejectUnknown({"name", "kind", "image", "file", "position", "anchor", "size", "scale",
                     "rotation", "visible", "opacity", "z", "globalZ", "tag", "children"});
    std::string kind = f.string("kind").value_or("node");
    if (kind != "node" && kind != "sprite" && kind != "layout") {
        f.warn("unknown kind \"" + kind + "\": loaded as a plain node");
        kind = "node";
    }
    if (kind != "sprite" && f.has("image")) f.warn("image is only read for sprites");
    if (kind != "layout" && f.has("file")) f.warn("file is only read for the layout kind");

    std::unique_ptr<Node> node;
    if (kind == "sprite") {
        std::optional<std::string> image = f.string("image");
        if (image && !Files::staysInside(*image)) {
            f.warn("image " + shownName(*image) + " is outside the resource folders: not loaded");
            node = std::make_unique<Sprite>();
        } else if (image) {
            node =
                std::make_unique<Sprite>(*image);  // a missing image is logged by the texture cache
        } else {
            if (!f.has("image")) f.warn("sprite without image");
            node = std::make_unique<Sprite>();
        }
    } else if (kind == "layout") {
        std::optional<std::string> sub = f.string("file");
        if (sub && !Files::staysInside(*sub)) {
            f.warn("file " + shownName(*sub) + " is outside the resource folders: not embedded");
            node = std::make_unique<Node>();
        } else if (sub) {
            node = embedded(f, *sub);
        } else {
            if (!f.has("file")) f.warn("layout without file: loaded as a plain node");
            node = std::make_unique<Node>();
        }
    } else {
        node = std::make_unique<Node>();
    }
    applyFields(*node, f);

    const json* children = f.array("children");
    if (!children || children->empty()) return node;
    if (depth >= kMaxLayoutDepth) {
        f.warn("children nested too deep: skipped");
        return node;
    }
    for (std::size_t i = 0; i < children->size() && nodes_ <= kMaxLayoutNodes; ++i) {
        const json& c = (*children)[i];
        const std::string index = "children[" + std::to_string(i) + "]";
        if (!c.is_object()) {
            f.warn(index + " is not an object");
            continue;
        }
        const auto name = c.find("name");
        const bool named =
            name != c.end() && name->is_string() && !name->get_ref<const std::string&>().empty();
        const std::string childWhere = where + "/" + (named ? name->get<std::string>() : index);
        std::unique_ptr<Node> child = entry(c, file, childWhere, depth + 1);
        const int z = child->localZOrder();
        node->addChild(std::move(child), z);
    }
    return node;
}

std::unique_ptr<Node> TreeLoader::embedded(const Fields& f, const std::string& embeddedFile) {
    if (nodes_ > kMaxLayoutNodes) return std::make_unique<Node>();
    const std::string key = documentKey(embeddedFile);
    if (std::find(open_.begin(), open_.end(), key) != open_.end()) {
        f.warn("embeds " + embeddedFile + ", which is already being loaded: not embedded again");
        return std::make_unique<Node>();
    }
    if (open_.size() > static_cast<std::size_t>(kMaxLayoutEmbedding)) {
        f.warn("embeds " + embeddedFile + " too deep (more than " +
               std::to_string(kMaxLayoutEmbedding) + " documents): not embedded");
        return std::make_unique<Node>();
    }
    return document(embeddedFile);
}

void TreeLoader::applyFields(Node& node, const Fields& f) {
    // Quiet setters only: loading a layout is not the game moving or hiding its nodes.
    if (const auto v = f.string("name")) node.setName(*v);
    if (const auto v = f.pair("position")) node.placeAt(*v);
    if (const auto v = f.pair("anchor")) node.setAnchor(*v);
    if (const auto v = f.pair("size")) {
        if (v->x < 0 || v->y < 0) {
            f.warn("size is negative");
        } else if (!dynamic_cast<Sprite*>(&node)) {
            node.setContentSize({v->x, v->y});  // a sprite keeps its image's size
        }
    }
    if (const auto v = f.numberOrPair("scale")) node.setScale(v->x, v->y);
    if (const auto v = f.number("rotation")) node.setRotation(*v);
    if (const auto v = f.boolean("visible")) node.applyVisible(*v);
    if (const auto v = f.number("opacity")) node.setOpacity(std::clamp(*v, 0.0f, 1.0f));
    if (const auto v = f.integer("z")) node.setLocalZOrder(*v);
    if (const auto v = f.number("globalZ")) node.setGlobalZOrder(*v);
    if (const auto v = f.integer("tag")) node.setTag(*v);
}

}  // namespace

std::unique_ptr<Node> loadLayout(const std::string& file) {
    return TreeLoader().document(file);
}

}  // namespace engine
