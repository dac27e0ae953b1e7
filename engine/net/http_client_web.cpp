// HttpClient in the browser: the page's fetch (emscripten's Fetch API), answered on the main
// thread as on the desktop. The browser follows redirects itself (http and https only) and keeps
// to the page's origin rules; the body limit is checked once the answer is in.
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/scheduler.h"
#include "engine/net/http_client.h"
#include "engine/net/web_fetch.h"

namespace engine {

// The desktop's worker thread has no place in the page: the member stays empty.
class TransferWorker {};

HttpClient::HttpClient(Scheduler& scheduler) : scheduler_(scheduler) {}

HttpClient::~HttpClient() = default;

void HttpClient::send(HttpRequest request) {
    engine::trace().emit("http", {{"url", request.url}, {"tag", request.tag}});
    const std::uint64_t ticket = scheduler_.beginBackgroundWork();
    HttpResponse base;
    base.url = request.url;
    base.tag = request.tag;
    if (!isWebAddress(request.url)) {
        base.error = "not an http(s) address";
        answer(ticket, std::move(base), std::move(request.done));
        return;
    }
    const std::size_t maxBytes = limits_.maxBytes;
    webFetch(request.url, limits_,
             [this, ticket, maxBytes, base = std::move(base),
              done = std::move(request.done)](const WebFetchResult& fetched) mutable {
                 HttpResponse r = std::move(base);
                 r.status = fetched.status;
                 if (!fetched.error.empty()) {
                     r.error = fetched.error;
                 } else if (fetched.body.size() > maxBytes) {
                     r.error = "the answer is larger than " + std::to_string(maxBytes) + " bytes";
                 } else if (r.status < 200 || r.status > 299) {
                     r.error = "status " + std::to_string(r.status);
                 } else {
                     r.body = fetched.body;
                 }
                 r.ok = r.error.empty();
                 answer(ticket, std::move(r), std::move(done));
             });
}

}  // namespace engine
