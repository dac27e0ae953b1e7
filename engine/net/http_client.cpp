/*
 * Sends GET requests through libcurl and gathers each answer in memory. send() passes an error
 * straight to answer() or gives the worker an easy handle; collect() then fills the Exchange, and
 * the completion callback makes the response from it. Only a shutdown leaves a request unanswered.
 */
#include "engine/net/http_client.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/scheduler.h"
#include "engine/net/curl_library.h"
#include "engine/net/transfer_worker.h"

namespace engine {

namespace {

// What a request collects on the worker thread.
struct Exchange {
    HttpResponse response;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

// A body without an announced length is only stopped here: returning less than was given fails
// the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    const std::size_t n = size * count;
    // Checked before appending, so the body never exceeds the limit: with the default 1048576, a
    // body of 1048000 bytes refuses a chunk of 1000 and keeps none of it.
    if (ex->response.body.size() + n > ex->maxBytes) {
        ex->tooLarge = true;
        return 0;
    }
    ex->response.body.append(data, n);
    return n;
}

}  // namespace

HttpClient::HttpClient(Scheduler& scheduler)
    : scheduler_(scheduler), worker_(std::make_unique<TransferWorker>()) {}

HttpClient::~HttpClient() = default;

void HttpClient::send(HttpRequest request) {
    engine::trace().emit("http", {{"url", request.url}, {"tag", request.tag}});
    const std::uint64_t ticket = scheduler_.beginBackgroundWork();
    HttpResponse base;
    base.url = request.url;
    base.tag = request.tag;

    CURL* easy = isWebAddress(request.url) ? makeEasy(request.url, limits_) : nullptr;
    if (!easy) {
        // easy is null for either of two reasons, so the address is tested again to name the right
        // one.
        base.error =
            isWebAddress(request.url) ? "cannot start a transfer" : "not an http(s) address";
        answer(ticket, std::move(base), std::move(request.done));
        return;
    }
    auto ex = std::make_shared<Exchange>();
    ex->response = std::move(base);
    ex->maxBytes = limits_.maxBytes;
    const CurlLibrary* curl = curlLibrary();  // loaded: makeEasy made a handle
    curl->easySetopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    // Plain pointers: the callback's copy of ex keeps the buffers alive while libcurl writes to
    // them.
    curl->easySetopt(easy, CURLOPT_WRITEDATA, ex.get());
    curl->easySetopt(easy, CURLOPT_ERRORBUFFER, ex->errorText);
    worker_->add(easy, [this, curl, ticket, ex, easy, done = std::move(request.done)](
                           CURLcode code, bool shuttingDown) mutable {
        if (shuttingDown) {
            scheduler_.abandonBackgroundWork();
            return;
        }
        HttpResponse& r = ex->response;
        // Read before code is judged, so that a failed transfer still reports a status it
        // received.
        curl->easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
        if (code != CURLE_OK) {
            r.error = ex->tooLarge
                          ? "the answer is larger than " + std::to_string(ex->maxBytes) + " bytes"
                      : ex->errorText[0] ? std::string(ex->errorText)
                                         : std::string(curl->easyStrerror(code));
        } else if (r.status < 200 || r.status > 299) {
            r.error = "status " + std::to_string(r.status);
        }
        r.ok = r.error.empty();
        // A 404's page was collected like any other body; a failed request must not hand it out.
        if (!r.ok) r.body.clear();
        answer(ticket, std::move(r), std::move(done));
    });
}

}  // namespace engine
