/*
 * Leaves the decision to UrlOpener, so opening and fetching share one rule.
 */
#include "engine/net/transfer_limits.h"

#include "engine/platform/url_opener.h"

namespace engine {

bool isWebAddress(const std::string& url) {
    return UrlOpener::isOpenable(url);
}

}  // namespace engine
