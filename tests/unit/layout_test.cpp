#include "engine/content/layout.h"
#include "engine/system/engine.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/layout_json.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/sprite.h"
#include "engine/render/texture.h"
#include "engine/system/director.h"
#include "test_images.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// MINIMART_TEST_DATA has to be a string set by the build; full.csb, self.csb and ping.csb are
// found under this folder.
const std::string kLayouts = std::string(MINIMART_TEST_DATA) + "/layouts";

// Layout documents from tests/data/layouts, images made as real PNGs in a private resource root;
// documents written by a test go to that root too.
class LayoutTest : public ::testing::Test {
protected:
    // The trace is opened before any load, since logs() can report only what was recorded while it
    // was open. The three images have different sizes, so a content size tells which picture a
    // sprite got: 120 x 80, 40 x 20 or 16 x 12.
    void SetUp() override {
        setLogQuiet(true);
        engine::trace().openMemory();
        engine::textures().removeAll();  // same names, other pictures in other tests
        engine::files().addSearchPath(kLayouts);
        testimg::writeQuadrants(dir / "panel.png", 120, 80);
        testimg::writeQuadrants(dir / "button.png", 40, 20);
        testimg::writeQuadrants(dir / "badge.png", 16, 12);
    }
    // Runs while `dir` still exists, because members are destroyed after TearDown. That order lets
    // the clearing come first and the restoring second.
    void TearDown() override {
        engine::files().clearSearchPaths();  // the image folder puts back the ones from before
        engine::textures().removeAll();
        engine::trace().close();
        setLogQuiet(false);
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and a
    // load on the next line sees the full text. An existing file of that name is replaced.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name) << text;
    }
    // Gives the messages in recorded order, counting from the last clear() or from openMemory().
    // An empty result means that nothing was logged.
    static std::vector<std::string> logs() {
        std::vector<std::string> out;
        for (const auto& e : engine::trace().events("log")) out.push_back(e["msg"]);
        return out;
    }

    // Constructed before SetUp, which already writes images into it.
    testimg::ImageDir dir{"layout_test"};
};

// How deep the tree goes below `node` (0 for a node without children).
int depth(const Node& node) {
    // A leaf skips the loop and gives 0; a root with a child and a grandchild gives 1 + (1 + 0) =
    // 2. It calls itself once per level, so it relies on the loader having cut very deep
    // documents.
    int d = 0;
    for (const auto& c : node.children()) d = std::max(d, 1 + depth(*c));
    return d;
}

// One document sets the fields, and the checks cover values that were given as well as defaults
// that must survive. The log must stay empty, so a field the loader stops recognising shows up
// here too.
TEST_F(LayoutTest, FullDocumentBuildsEveryFieldQuietly) {
    const std::unique_ptr<Node> root = loadLayout("full.csb");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "menuRoot");
    EXPECT_EQ(root->tag(), 7);
    EXPECT_EQ(root->contentSize(), (Size{960, 640}));
    ASSERT_EQ(root->children().size(), 5u);

    // Drawing order: z first, then document order. The embedded "title" keeps its root's z 3,
    // "title2" (the same document again, no loop) has the z of its entry.
    std::vector<std::string> order;
    // With back at -1, panel at 2 and title at 3, title2 can come first only if its entry's z is
    // -1 or lower; the z 3 of the shared document would have put it last.
    for (Node* c : root->sortedChildren()) order.push_back(c->name());
    EXPECT_EQ(order, (std::vector<std::string>{"title2", "back", "front", "panel", "title"}));

    // The cast gives null both for a missing child and for a plain node, so the next line checks
    // the kind as well as the presence.
    auto* panel = dynamic_cast<Sprite*>(root->childByName("panel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->imageName(), "panel.png");
    EXPECT_EQ(panel->contentSize(), (Size{120, 80}));  // the image's size, not the document's
    EXPECT_EQ(panel->anchor(), (Vec2{0.5f, 0.5f}));    // a sprite's default
    EXPECT_EQ(panel->position(), (Vec2{480, 320}));
    EXPECT_FLOAT_EQ(panel->rotation(), 30);
    EXPECT_FLOAT_EQ(panel->opacity(), 0.5f);
    EXPECT_EQ(panel->localZOrder(), 2);
    EXPECT_FLOAT_EQ(panel->globalZOrder(), 1.5f);

    Node* yes = panel->childByName("yes");
    ASSERT_TRUE(yes);
    EXPECT_EQ(yes->anchor(), (Vec2{0, 1}));
    EXPECT_EQ(yes->contentSize(), (Size{40, 20}));
    EXPECT_EQ(yes->scaleX(), 2);  // one number scales both axes
    EXPECT_EQ(yes->scaleY(), 2);
    Node* no = panel->childByName("no");
    ASSERT_TRUE(no);
    EXPECT_EQ(no->scaleX(), 0.5f);
    EXPECT_EQ(no->scaleY(), 1.5f);
    EXPECT_FALSE(no->isVisible());

    Node* back = root->childByName("back");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->contentSize(), (Size{10, 20}));
    EXPECT_EQ(back->anchor(), (Vec2{0.5f, 0}));
    EXPECT_EQ(back->localZOrder(), -1);

    // A plain node without fields keeps a new node's defaults.
    Node* front = root->childByName("front");
    ASSERT_TRUE(front);
    EXPECT_EQ(dynamic_cast<Sprite*>(front), nullptr);
    EXPECT_EQ(front->anchor(), (Vec2{0, 0}));
    EXPECT_EQ(front->position(), (Vec2{0, 0}));
    EXPECT_EQ(front->scaleX(), 1);
    EXPECT_TRUE(front->isVisible());
    EXPECT_EQ(front->opacity(), 1);
    EXPECT_EQ(front->tag(), -1);

    // The embedded document's root takes the entry's place, the entry's fields over its own.
    auto* title = dynamic_cast<Sprite*>(root->childByName("title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->imageName(), "badge.png");
    EXPECT_EQ(title->position(), (Vec2{100, 600}));  // the entry's
    EXPECT_EQ(title->scaleX(), 0.5f);                // the entry's
    EXPECT_FLOAT_EQ(title->rotation(), 15);          // its own, not overridden
    EXPECT_EQ(title->localZOrder(), 3);              // its own, the entry giving none
    ASSERT_EQ(title->children().size(), 2u);         // its own children, then the entry's
    EXPECT_EQ(title->children()[0]->name(), "logo");
    EXPECT_EQ(title->children()[0]->position(), (Vec2{5, 5}));
    EXPECT_EQ(title->children()[1]->name(), "extra");

    EXPECT_EQ(logs(), std::vector<std::string>{});  // the timeline's bad track is not the tree's
    // Filling in fields is not reported as movement or a change of visibility, although panel ends
    // at (480, 320) and "no" ends hidden.
    EXPECT_TRUE(engine::trace().events("move").empty());
    EXPECT_TRUE(engine::trace().events("visible").empty());
}

// The rule under test is that a fault costs the smallest part that holds it: a field, a child, or
// the whole tree if the text can't be parsed. Rows therefore often pair the bad field with a good
// one that must still arrive. The root is never null, and exactly one line is logged per row.
TEST_F(LayoutTest, BadDocumentsAndBadPartsLogOneLineAndLoadTheRest) {
    struct Case {
        const char* what;
        const char* text;  // null: no such file
        // Gets the loaded root, after the loop has made sure that it isn't null.
        std::function<void(const Node&)> check;
        // The default serves the rows whose fault lies in case.csb itself. The last row replaces
        // it, because there the line names the embedded file that wasn't found.
        const char* named = "case.csb";  // the file the log line names
    };
    // A document that can't be used still gives a root, nameless and childless. The truncated row
    // shows that nothing is kept from a partial parse: its text names the root "r", yet the name
    // must be empty.
    const auto empty = [](const Node& n) {
        EXPECT_TRUE(n.children().empty());
        EXPECT_EQ(n.name(), "");
    };
    // The one child named "a", checked further by `more`.
    const auto childA = [](std::function<void(const Node&)> more) {
        // `more` is captured by copy because the parameter is gone by the time the returned
        // function runs. A failed ASSERT in here leaves just this lambda; the loop then goes on to
        // its log checks.
        return [more](const Node& n) {
            const Node* a = n.findByName("a");
            ASSERT_TRUE(a);
            more(*a);
        };
    };
    const Case cases[] = {
        {"missing file", nullptr, empty},
        {"not JSON", "this is not json", empty},
        {"truncated", R"({"root": {"name": "r", "children": [{"name": "a"},)", empty},
        {"empty file", "", empty},
        {"top level not an object", R"([{"root": {}}])", empty},
        {"no root", R"({"version": 1})", empty},
        {"root not an object", R"({"root": [1, 2]})", empty},
        {"version not a number", R"({"version": "1", "root": {"children": [{"name": "a"}]}})",
         childA([](const Node&) {})},
        {"children not an array",
         R"({"root": {"name": "r", "position": [1, 2], "children": {"name": "a"}}})",
         [](const Node& n) {
             EXPECT_EQ(n.name(), "r");
             EXPECT_EQ(n.position(), (Vec2{1, 2}));
             EXPECT_TRUE(n.children().empty());
         }},
        {"child not an object", R"({"root": {"children": [5, {"name": "a"}]}})",
         [](const Node& n) {
             // The number 5 is dropped without leaving an empty node in its place, so "a" becomes
             // the first child.
             ASSERT_EQ(n.children().size(), 1u);
             EXPECT_EQ(n.children()[0]->name(), "a");
         }},
        {"position as a string",
         R"({"root": {"children": [{"name": "a", "position": "10,20", "scale": 2}]}})",
         childA([](const Node& a) {
             // The string isn't parsed for numbers: the position keeps its default, while the
             // scale that follows it is still applied.
             EXPECT_EQ(a.position(), (Vec2{0, 0}));
             EXPECT_EQ(a.scaleX(), 2);
         })},
        {"position of three numbers",
         R"({"root": {"children": [{"name": "a", "position": [1, 2, 3], "rotation": 9}]}})",
         childA([](const Node& a) {
             // A list of the wrong length is refused as a whole; taking the first two numbers
             // would give (1, 2).
             EXPECT_EQ(a.position(), (Vec2{0, 0}));
             EXPECT_EQ(a.rotation(), 9);
         })},
        {"scale as a string", R"({"root": {"children": [{"name": "a", "scale": "big"}]}})",
         childA([](const Node& a) { EXPECT_EQ(a.scaleX(), 1); })},
        {"visible as a string",
         R"({"root": {"children": [{"name": "a", "visible": "false", "opacity": 0.25}]}})",
         childA([](const Node& a) {
             // The text "false" is not converted to a boolean, so the node keeps the default and
             // stays visible.
             EXPECT_TRUE(a.isVisible());
             EXPECT_EQ(a.opacity(), 0.25f);
         })},
        {"z not a whole number", R"({"root": {"children": [{"name": "a", "z": 1.5, "tag": 4}]}})",
         childA([](const Node& a) {
             // 1.5 is neither rounded nor cut to 1; z stays at 0.
             EXPECT_EQ(a.localZOrder(), 0);
             EXPECT_EQ(a.tag(), 4);
         })},
        {"name not a string", R"({"root": {"children": [{"name": 3, "position": [7, 8]}]}})",
         [](const Node& n) {
             // The child has no usable name to search for, so it is reached by its index.
             ASSERT_EQ(n.children().size(), 1u);
             EXPECT_EQ(n.children()[0]->name(), "");
             EXPECT_EQ(n.children()[0]->position(), (Vec2{7, 8}));
         }},
        {"unknown kind",
         R"({"root": {"children": [{"name": "a", "kind": "button", "position": [1, 2],
                                      "children": [{"name": "b"}]}]}})",
         childA([](const Node& a) {
             // An unknown kind falls back to a plain node that keeps its fields and its children.
             EXPECT_EQ(dynamic_cast<const Sprite*>(&a), nullptr);
             EXPECT_EQ(a.position(), (Vec2{1, 2}));
             EXPECT_TRUE(a.childByName("b"));
         })},
        {"unknown field", R"({"root": {"children": [{"name": "a", "colour": "red", "z": 2}]}})",
         childA([](const Node& a) { EXPECT_EQ(a.localZOrder(), 2); })},
        {"sprite without image", R"({"root": {"children": [{"name": "a", "kind": "sprite"}]}})",
         childA([](const Node& a) {
             // The kind alone decides the type. Without an image the sprite has no size, but it
             // keeps the centred anchor that tells it from a plain node.
             ASSERT_TRUE(dynamic_cast<const Sprite*>(&a));
             EXPECT_EQ(a.contentSize(), (Size{0, 0}));
             EXPECT_EQ(a.anchor(), (Vec2{0.5f, 0.5f}));
         })},
        {"image on a plain node",
         R"({"root": {"children": [{"name": "a", "image": "badge.png"}]}})",
         childA([](const Node& a) { EXPECT_EQ(dynamic_cast<const Sprite*>(&a), nullptr); })},
        {"layout without file",
         R"({"root": {"children": [{"name": "a", "kind": "layout", "position": [3, 3]}]}})",
         childA([](const Node& a) {
             EXPECT_EQ(a.position(), (Vec2{3, 3}));
         })},
        {"embedded document missing",
         R"({"root": {"children": [{"name": "a", "kind": "layout", "file": "nowhere.csb",
                                      "position": [3, 3]}]}})",
         childA([](const Node& a) {
             EXPECT_EQ(a.position(), (Vec2{3, 3}));
             EXPECT_TRUE(a.children().empty());
         }),
         "nowhere.csb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // The error code form doesn't throw when the file isn't there, as may be so on the first
        // pass. Removing it matters for the row with null text, which needs the name to lead
        // nowhere.
        std::filesystem::remove(dir / "case.csb", ec);
        if (c.text) write("case.csb", c.text);
        // Cleared right before the load, so the count below belongs to this row alone.
        engine::trace().clear();
        const std::unique_ptr<Node> root = loadLayout("case.csb");
        ASSERT_TRUE(root);
        c.check(*root);
        const std::vector<std::string> lines = logs();
        // An ASSERT in the test body ends the whole test, which keeps lines[0] below from being
        // read out of an empty list. The message guards against the same case itself.
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
    }
}

// An embedded document that is already open further up is not loaded again; its entry stays as a
// childless node and one line is logged. In ping.csb the walk goes from "ping" to "toPong" to
// "toPing", where the next step would open ping.csb a second time.
TEST_F(LayoutTest, ADocumentThatEmbedsItselfStopsAtTheFirstRepeat) {
    struct Case {
        const char* file;
        std::vector<std::string> path;  // names from the root down to the node left empty
    };
    const Case cases[] = {
        {"self.csb", {"self", "again"}},
        {"ping.csb", {"ping", "toPong", "toPing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        engine::trace().clear();
        const std::unique_ptr<Node> root = loadLayout(c.file);
        // A borrowed pointer that moves down one level per step; `root` keeps the nodes alive
        // during the walk.
        const Node* n = root.get();
        EXPECT_EQ(n->name(), c.path[0]);
        for (std::size_t i = 1; i < c.path.size(); ++i) {
            ASSERT_EQ(n->children().size(), 1u);
            n = n->children()[0].get();
            EXPECT_EQ(n->name(), c.path[i]);
        }
        EXPECT_TRUE(n->children().empty());
        const std::vector<std::string> lines = logs();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(".csb"), std::string::npos);
    }
    // The entry whose document is already open keeps its own fields.
    EXPECT_EQ(loadLayout("self.csb")->childByName("again")->position(), (Vec2{4, 4}));
}

TEST_F(LayoutTest, EmbeddingAndNestingHaveADepthLimit) {
    // A chain of distinct documents, each embedding the next, longer than the limit.
    const int chain = kMaxLayoutEmbedding + 5;
    for (int i = 0; i < chain; ++i) {
        write("chain" + std::to_string(i) + ".csb",
              R"({"root": {"children": [{"kind": "layout", "file": "chain)" +
                  std::to_string(i + 1) + R"(.csb"}]}})");
    }
    const std::unique_ptr<Node> root = loadLayout("chain0.csb");
    // If the limit were 8, chain0's root would be at depth 0 and chain8's root at depth 8, with
    // the refused entry for chain9 left as an empty node at depth 9, hence the + 1.
    EXPECT_EQ(depth(*root), kMaxLayoutEmbedding + 1);
    EXPECT_EQ(logs().size(), 1u);

    // Children nested far deeper than any layout needs, in one document.
    engine::trace().clear();
    std::string deep = R"({"root": )";
    // Uncut, this would be 5001 nodes, a tree of depth 5000. The closing loop must run the same
    // number of times, or the text would be a parse error and not a test of the limit.
    for (int i = 0; i < 5000; ++i) deep += R"({"children": [)";
    deep += "{}";
    for (int i = 0; i < 5000; ++i) deep += "]}";
    deep += "}";
    write("deep.csb", deep);
    // The temporary tree lives until the end of the full statement, so depth() may walk it by
    // reference. The cut is reported once, not once per level left out.
    EXPECT_EQ(depth(*loadLayout("deep.csb")), kMaxLayoutDepth);
    EXPECT_EQ(logs().size(), 1u);
}

// How many nodes the tree of `node` holds, itself included.
int count(const Node& node) {
    int n = 1;
    for (const auto& c : node.children()) n += count(*c);
    return n;
}

// Documents that embed the next one ten times a level, a few hundred bytes in all: the tree a load
// makes stops at its node budget, with one log line, however many nodes they would unfold to.
TEST_F(LayoutTest, DocumentsThatEmbedOneAnotherManyTimesStopAtTheNodeBudget) {
    const int levels = 6;  // 10^6 nodes unfolded
    for (int i = 0; i < levels; ++i) {
        std::string children;
        for (int c = 0; c < 10; ++c) {
            children += std::string(c ? "," : "") + R"({"kind": "layout", "file": "fan)" +
                        std::to_string(i + 1) + R"(.csb"})";
        }
        write("fan" + std::to_string(i) + ".csb", R"({"root": {"children": [)" + children + "]}}");
    }
    write("fan" + std::to_string(levels) + ".csb", R"({"root": {"name": "leaf"}})");
    const std::unique_ptr<Node> root = loadLayout("fan0.csb");
    EXPECT_LE(count(*root), kMaxLayoutNodes + levels + 1);
    EXPECT_GE(count(*root), kMaxLayoutNodes / 2);
    const auto lines = logs();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("more than " + std::to_string(kMaxLayoutNodes) + " nodes"),
              std::string::npos)
        << lines[0];

    // The budget is per load: the next one is whole.
    engine::trace().clear();
    EXPECT_EQ(count(*loadLayout("fan" + std::to_string(levels - 1) + ".csb")), 11);
    EXPECT_TRUE(logs().empty());
}

// The refusal is tried with relative and absolute names, for images, embedded layouts and timeline
// keys. What is refused must not take its entry along: the node stays, and the log names both the
// document and the offending name.
TEST_F(LayoutTest, NamesThatLeaveTheResourceFoldersAreRefusedAndLogged) {
    // A real picture and a real layout beside the resource root, so that only the refusal keeps
    // them out.
    const fs::path outside =
        dir.path().parent_path() / ("layout_test_outside_" + std::to_string(getpid()));
    fs::create_directories(outside);
    testimg::writeQuadrants(outside / "secret.png", 40, 20);
    std::ofstream(outside / "secret.csb") << R"({"root": {"name": "secretRoot"}})";
    // The same folder spelled in two ways: `up` climbs one level out of the resource root, which
    // is right because the folder lies beside it, and `abs` starts from the file system's root.
    const std::string up = "../" + outside.filename().string() + "/";
    const std::string abs = outside.string() + "/";
    struct Case {
        std::string entry;  // the one child of the root
        std::string name;   // the name the log line must show
    };
    const Case cases[] = {
        {R"({"name": "a", "kind": "sprite", "image": ")" + up + R"(secret.png"})",
         up + "secret.png"},
        {R"({"name": "a", "kind": "sprite", "image": ")" + abs + R"(secret.png"})",
         abs + "secret.png"},
        {R"({"name": "a", "kind": "sprite", "image": "../../etc/passwd"})", "../../etc/passwd"},
        {R"({"name": "a", "kind": "sprite", "image": "/etc/passwd"})", "/etc/passwd"},
        {R"({"name": "a", "kind": "layout", "file": ")" + up + R"(secret.csb"})",
         up + "secret.csb"},
        {R"({"name": "a", "kind": "layout", "file": ")" + abs + R"(secret.csb"})",
         abs + "secret.csb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        engine::trace().clear();
        write("case.csb", R"({"root": {"children": [)" + c.entry + "]}}");
        const std::unique_ptr<Node> root = loadLayout("case.csb");
        const Node* a = root->findByName("a");
        ASSERT_TRUE(a);  // the entry is there, without what it named
        EXPECT_EQ(a->contentSize(), (Size{0, 0}));
        EXPECT_TRUE(a->children().empty());
        EXPECT_EQ(root->findByName("secretRoot"), nullptr);
        ASSERT_EQ(logs().size(), 1u);
        // The line has to help whoever edits the layouts, so it must name the document holding the
        // entry as well as the refused name exactly as written there.
        EXPECT_NE(logs()[0].find("case.csb"), std::string::npos) << logs()[0];
        EXPECT_NE(logs()[0].find(c.name), std::string::npos) << logs()[0];
    }

    // An image keyframe of the timeline is skipped the same way.
    engine::trace().clear();
    write("keys.csb",
          R"({"root": {"children": [{"name": "s", "kind": "sprite", "image": "badge.png"}]},
        "timeline": {"frames": 2, "tracks": [{"node": "s", "property": "image",
            "keys": [{"frame": 0, "value": "badge.png"}, {"frame": 1, "value": ")" +
              up + R"(secret.png"}]}]}})");
    const TimelineData data = loadTimelineData("keys.csb");
    ASSERT_EQ(data.tracks.size(), 1u);
    // Two keys go in and the one at frame 0 remains, so a refused key doesn't discard its track.
    EXPECT_EQ(data.tracks[0].keys.size(), 1u);
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs()[0].find(up + "secret.png"), std::string::npos) << logs()[0];
    std::error_code ec;
    fs::remove_all(outside, ec);
}

}  // namespace

// A run keeps the documents it parsed: the same tree again without parsing, a file changed or
// gone read again, and a broken one logged each time it is loaded.
TEST_F(LayoutTest, ParsedDocumentsAreKeptOnlyWhileTheirFileIsUnchanged) {
    layoutjson::DocumentCache cache;
    ServiceSlot<layoutjson::DocumentCache>::fill(&cache);
    const auto nameOf = [](const char* file) { return loadLayout(file)->name(); };
    write("kept.csb", R"({"root": {"name": "first"}})");
    write("broken.csb", R"({"root": )");
    EXPECT_EQ(nameOf("kept.csb"), "first");
    const auto once = layoutjson::readDocument("kept.csb");
    EXPECT_EQ(layoutjson::readDocument("kept.csb"), once);  // the same parse, not another
    EXPECT_EQ(nameOf("kept.csb"), "first");

    // Another size, then the same size written again (a new modification time), then another
    // file put in its place: each is read afresh.
    write("kept.csb", R"({"root": {"name": "second!"}})");
    EXPECT_EQ(nameOf("kept.csb"), "second!");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    write("kept.csb", R"({"root": {"name": "third!!"}})");
    EXPECT_EQ(nameOf("kept.csb"), "third!!");
    write("other.csb", R"({"root": {"name": "fourth!"}})");
    fs::rename(dir / "other.csb", dir / "kept.csb");
    EXPECT_EQ(nameOf("kept.csb"), "fourth!");
    fs::remove(dir / "kept.csb");
    engine::trace().clear();
    EXPECT_EQ(nameOf("kept.csb"), "");
    EXPECT_EQ(logs().size(), 1u);

    for (int i = 0; i < 2; ++i) {
        engine::trace().clear();
        EXPECT_EQ(nameOf("broken.csb"), "");
        ASSERT_EQ(logs().size(), 1u);
        EXPECT_NE(logs()[0].find("broken.csb"), std::string::npos) << logs()[0];
    }
    ServiceSlot<layoutjson::DocumentCache>::fill(nullptr);
}
