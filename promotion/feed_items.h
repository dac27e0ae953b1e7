// The promotion feeds' item extraction: a feed is read as tagged text, not as a tree.
//
//   feedItems("<link a=1>x</link><link>y</link>", "link")   // {"x", "y"}
//
// The items of a tag T are, in document order, the texts between the end of an opening tag ("<" T,
// then anything, up to and including the next ">") and the next "</" T after it, verbatim (no
// trimming, no entity decoding). The search for the next item starts after that closing "</" T.
// An opening tag without a ">" or without a closing tag after it ends the list. Kept apart from
// the client, with no engine in it, so that it can be fuzzed on its own.
#pragma once

#include <string>
#include <vector>

namespace promotion {

std::vector<std::string> feedItems(const std::string& text, const std::string& tag);

}  // namespace promotion
