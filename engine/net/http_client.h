// HttpClient: HTTP GET requests done off the main thread, answered on it.
//
//   engine::http().send({.url = "http://host/feed.xml", .tag = "Get Response",
//                        .done = [](engine::HttpClient&, const engine::HttpResponse& r) {...}});
//   engine::http().setTimeoutForConnect(4);   // for the requests sent from now on
//
// Every request is traced as "http" {url, tag} when it is sent and "http_done" {url, ok, status}
// just before its `done` runs, on the main thread at the first frame after the answer arrived
// (answers that arrive together run in the order they were sent; see Scheduler). `ok` is true for
// a complete answer with a 2xx status. An address that is not http or https is not fetched: it is
// answered with ok false and status 0 at the next frame. A body larger than the limit, too many
// redirects, a redirect to another scheme or a peer that takes longer than the time limits fail
// the request (ok false, the reason in `error` and in one log line). Requests still running when
// the engine goes down are dropped without an answer. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/service.h"
#include "engine/net/transfer_limits.h"

namespace engine {

class HttpClient;
class Scheduler;
class TransferWorker;

struct HttpResponse {
    std::string url;
    std::string tag;
    bool ok = false;
    long status = 0;    // the last HTTP status, 0 when none came
    std::string body;   // what arrived; empty when the request failed
    std::string error;  // why it failed, empty when ok
};

struct HttpRequest {
    std::string url;
    std::string tag;
    std::function<void(HttpClient& client, const HttpResponse& response)> done;
};

class HttpClient {
public:
    // Completions are handed to the main thread through `scheduler`, which outlives the client.
    explicit HttpClient(Scheduler& scheduler);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void send(HttpRequest request);

    // Bounds of the requests sent from now on.
    void setTimeoutForConnect(double seconds) { limits_.connectTimeout = seconds; }
    double timeoutForConnect() const { return limits_.connectTimeout; }
    void setLimits(const TransferLimits& limits) { limits_ = limits; }
    const TransferLimits& limits() const { return limits_; }

private:
    void answer(std::uint64_t ticket, HttpResponse response,
                std::function<void(HttpClient&, const HttpResponse&)> done);

    TransferLimits limits_{.connectTimeout = 10, .totalTimeout = 20, .maxBytes = 1 << 20};
    Scheduler& scheduler_;
    std::unique_ptr<TransferWorker> worker_;
};

// The HTTP client of the engine that is alive.
inline HttpClient& http() {
    return ServiceSlot<HttpClient>::get();
}

}  // namespace engine
