// libFuzzer target for the promotion feeds' item extraction (make fuzz). The input's first byte
// chooses how many of the following bytes name the tag; the rest is the feed text. Besides not
// crashing, every item must be a piece of the text that follows an opening tag's ">" and stops
// just before a closing tag.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "promotion/feed_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t tagLength = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::string tag(reinterpret_cast<const char*>(data + 1), tagLength);
    const std::string text(reinterpret_cast<const char*>(data + 1 + tagLength),
                           size - 1 - tagLength);
    std::size_t from = 0;
    for (const std::string& item : promotion::feedItems(text, tag)) {
        const std::size_t at = text.find(">" + item + "</" + tag, from);
        if (at == std::string::npos) std::abort();
        from = at + 1;
    }
    return 0;
}
