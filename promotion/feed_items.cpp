/*
 * Collects the item texts of a tag with plain forward searches, each starting where the last one
 * stopped, so nested tags get no special treatment.
 */
#include "promotion/feed_items.h"

namespace promotion {

std::vector<std::string> feedItems(const std::string& text, const std::string& tag) {
    std::vector<std::string> items;
    const std::string open = "<" + tag;
    const std::string close = "</" + tag;
    std::size_t from = 0;
    for (;;) {
        const std::size_t start = text.find(open, from);
        if (start == std::string::npos) break;
        const std::size_t gt = text.find('>', start + open.size());
        if (gt == std::string::npos) break;
        const std::size_t end = text.find(close, gt + 1);
        if (end == std::string::npos) break;
        // In "<link>y</link>" gt is 5 and end is 7, so one character from position 6 is taken.
        items.push_back(text.substr(gt + 1, end - gt - 1));
        from = end + close.size();
    }
    return items;
}

}  // namespace promotion
