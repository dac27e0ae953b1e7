// Downloader: files fetched off the main thread, each finished on it.
//
//   engine::downloader().download({.url = "https://host/a.jpg", .path = dir + "a.jpg",
//                                  .done = [](const engine::DownloadResult& r) {...}});
//
// A download writes into a temporary file beside its target (same folder, so the rename cannot
// cross file systems) and renames it over the target only when the whole answer has arrived with
// a 2xx status: the target is either the file it was before or the complete new one, and a failed
// download leaves no partial file. Two downloads to the same target each have their own temporary
// file; the one that finishes last wins. Traced as "download" {url, file} when queued and
// "download_done" {url, file, ok} just before `done` runs, on the main thread at the first frame
// after it finished (downloads that finish together run in the order they were queued). An
// address that is not http or https, a target whose folder cannot be written, a file over the size
// limit, too many redirects or a redirect to another scheme fail the download (ok false, one log
// line naming the file). Downloads still running when the engine goes down are stopped, their
// temporary files removed, and they are not answered. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/service.h"
#include "engine/net/transfer_limits.h"

namespace engine {

class Scheduler;
class TransferWorker;

struct DownloadResult {
    std::string url;
    std::string path;  // the target, as given
    std::string id;    // the task's identifier, as given
    bool ok = false;
    long status = 0;    // the last HTTP status, 0 when none came
    std::string error;  // why it failed, empty when ok
};

struct DownloadTask {
    std::string url;
    std::string path;  // the full path of the target file
    std::string id;
    std::function<void(const DownloadResult& result)> done;
    // Asked about the whole file before it replaces the target, on the download's thread: what
    // is wrong with it, or "" to keep it. A file it refuses fails the download with its reason.
    std::function<std::string(const std::string& file)> check = nullptr;
};

class Downloader {
public:
    // Completions are handed to the main thread through `scheduler`, which outlives the downloader.
    explicit Downloader(Scheduler& scheduler);
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    void download(DownloadTask task);

    // Bounds of the downloads queued from now on.
    void setLimits(const TransferLimits& limits) { limits_ = limits; }
    const TransferLimits& limits() const { return limits_; }

private:
    void finish(std::uint64_t ticket, DownloadResult result,
                std::function<void(const DownloadResult&)> done);

    TransferLimits limits_{.connectTimeout = 10, .totalTimeout = 60, .maxBytes = 16 << 20};
    Scheduler& scheduler_;
    std::unique_ptr<TransferWorker> worker_;
};

// The downloader of the engine that is alive.
inline Downloader& downloader() {
    return ServiceSlot<Downloader>::get();
}

}  // namespace engine
