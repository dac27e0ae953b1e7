// The completions of an HTTP request and of a download on the main thread: the log line of a
// failure, the trace's `http_done` / `download_done`, then the caller's callback. Shared by the
// desktop transfers (libcurl on a worker) and the browser's (fetch), so both report alike.

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/scheduler.h"
#include "engine/net/downloader.h"
#include "engine/net/http_client.h"

namespace engine {

void HttpClient::answer(std::uint64_t ticket, HttpResponse response,
                        std::function<void(HttpClient&, const HttpResponse&)> done) {
    scheduler_.finishBackgroundWork(ticket, [this, response = std::move(response),
                                             done = std::move(done)] {
        if (!response.ok)
            engine::log("http '%s': %s", response.url.c_str(), response.error.c_str());
        engine::trace().emit(
            "http_done", {{"url", response.url}, {"ok", response.ok}, {"status", response.status}});
        if (done) done(*this, response);
    });
}

void Downloader::finish(std::uint64_t ticket, DownloadResult result,
                        std::function<void(const DownloadResult&)> done) {
    scheduler_.finishBackgroundWork(ticket, [result = std::move(result), done = std::move(done)] {
        if (!result.ok) {
            engine::log("download %s from %s: %s", result.path.c_str(), result.url.c_str(),
                        result.error.c_str());
        }
        engine::trace().emit("download_done",
                             {{"url", result.url}, {"file", result.path}, {"ok", result.ok}});
        if (done) done(result);
    });
}

}  // namespace engine
