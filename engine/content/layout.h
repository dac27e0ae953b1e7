// Layout loader: node trees and timelines from layout documents (".csb" files holding this
// project's own JSON format, described in docs/layout.md).
//
//   std::unique_ptr<engine::Node> root = engine::loadLayout("exitMenu.csb");
//   std::unique_ptr<engine::Timeline> tl = engine::loadTimeline("exitMenu.csb");
//   engine::runTimeline(*root, std::move(tl))->gotoFrameAndPause(0);
//
// Names are resolved through Files (search paths). A missing or malformed document gives an empty
// node (an empty timeline) and one log line naming the file; a bad part of a document (an unknown
// kind, a value of the wrong type) is skipped with one log line, the rest loads. Nodes with a
// "layout" kind embed another document's tree. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/content/timeline.h"
#include "engine/graph/node.h"

namespace engine {

// The node tree of a layout document.
std::unique_ptr<Node> loadLayout(const std::string& file);

// The timeline of a layout document (run it with runTimeline on the tree's root). Never null.
std::unique_ptr<Timeline> loadTimeline(const std::string& file);

// The timeline of a layout document as data (tools, checks); empty as loadTimeline's.
TimelineData loadTimelineData(const std::string& file);

// Embedded documents nested deeper than this are not loaded (one log line): a document that
// embeds itself, directly or through others, stops at the first repeat anyway.
inline constexpr int kMaxLayoutEmbedding = 16;
// Children nested deeper than this inside one document are skipped (one log line).
inline constexpr int kMaxLayoutDepth = 128;
// The nodes one loadLayout() makes, embedded documents included; past it the rest of the tree is
// not loaded (one log line). The game's largest layout has a few hundred nodes; documents that
// embed one another ten times a level would otherwise grow without end (gigabytes from 4 KB).
inline constexpr int kMaxLayoutNodes = 20000;

}  // namespace engine
