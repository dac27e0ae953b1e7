// WebFetch: one GET through the browser's fetch, its answer handed to `done` on the main thread
// (at a later turn of the page's event loop, never inside the call). The time limit is the
// request's whole time; an answer that does not come in time, a network failure or an origin the
// page may not read is an error with status 0. Browser build only.
#pragma once

#include <functional>
#include <string>

#include "engine/net/transfer_limits.h"

namespace engine {

struct WebFetchResult {
    long status = 0;    // the HTTP status, 0 when none came
    std::string body;   // what arrived
    std::string error;  // why nothing usable came; empty when an answer came (any status)
};

void webFetch(const std::string& url, const TransferLimits& limits,
              std::function<void(const WebFetchResult&)> done);

}  // namespace engine
