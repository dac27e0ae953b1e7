// Downloader in the browser: the file comes through the page's fetch into memory, then is written
// into a temporary file beside its target and renamed over it, as on the desktop: the target is
// the old file or the whole new one. The writable folder is then copied to lasting storage.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/scheduler.h"
#include "engine/net/downloader.h"
#include "engine/net/web_fetch.h"
#include "engine/platform/user_files.h"

namespace engine {

class TransferWorker {};

namespace {

// Writes `bytes` beside `path` and renames them over it; the reason when that fails.
std::string writeWhole(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return std::string("cannot write beside the file: ") + std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno ? errno : EIO;
        std::remove(temp.c_str());
        return std::string("cannot write: ") + std::strerror(err);
    }
    persistWrites();
    return {};
}

}  // namespace

Downloader::Downloader(Scheduler& scheduler) : scheduler_(scheduler) {}

Downloader::~Downloader() = default;

void Downloader::download(DownloadTask task) {
    engine::trace().emit("download", {{"url", task.url}, {"file", task.path}});
    const std::uint64_t ticket = scheduler_.beginBackgroundWork();
    DownloadResult base;
    base.url = task.url;
    base.path = task.path;
    base.id = task.id;
    if (!isWebAddress(task.url)) {
        base.error = "not an http(s) address";
        finish(ticket, std::move(base), std::move(task.done));
        return;
    }
    const std::size_t maxBytes = limits_.maxBytes;
    webFetch(task.url, limits_,
             [this, ticket, maxBytes, base = std::move(base),
              done = std::move(task.done)](const WebFetchResult& fetched) mutable {
                 DownloadResult r = std::move(base);
                 r.status = fetched.status;
                 if (!fetched.error.empty()) {
                     r.error = fetched.error;
                 } else if (r.status < 200 || r.status > 299) {
                     r.error = "status " + std::to_string(r.status);
                 } else if (fetched.body.size() > maxBytes) {
                     r.error = "the file is larger than " + std::to_string(maxBytes) + " bytes";
                 } else {
                     r.error = writeWhole(r.path, fetched.body);
                 }
                 r.ok = r.error.empty();
                 finish(ticket, std::move(r), std::move(done));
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
