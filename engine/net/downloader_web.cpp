// Downloader in the browser: the file comes through the page's fetch into memory, then is written
// into a temporary file beside its target, checked, and renamed over it, as on the desktop: the
// target is the old file or the whole new one. The writable folder is then copied to lasting
// storage.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/scheduler.h"
#include "engine/net/downloader.h"
#include "engine/net/web_fetch.h"
#include "engine/platform/temp_file.h"
#include "engine/platform/user_files.h"

namespace engine {

class TransferWorker {};

namespace {

// Writes `bytes` into a new temporary file beside `path`, asks `check` about it, and renames it
// over `path`; the reason when any of that fails (the temporary file is then gone).
std::string writeWhole(const std::string& path, const std::string& bytes,
                       const std::function<std::string(const std::string&)>& check) {
    std::string temp;
    const int fd = createTempBeside(path, &temp);
    if (fd < 0) return std::string("cannot write beside the file: ") + std::strerror(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) break;
        done += static_cast<std::size_t>(w);
    }
    const int err = done == bytes.size() ? 0 : (errno ? errno : EIO);
    const bool closed = ::close(fd) == 0;
    std::string why;
    if (err != 0 || !closed) {
        why = std::string("cannot write: ") + std::strerror(err ? err : EIO);
    } else if (const std::string refused = check ? check(temp) : std::string(); !refused.empty()) {
        why = refused;
    } else if (std::rename(temp.c_str(), path.c_str()) != 0) {
        why = std::string("cannot write: ") + std::strerror(errno);
    }
    if (!why.empty()) {
        ::unlink(temp.c_str());
        return why;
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
             [this, ticket, maxBytes, base = std::move(base), done = std::move(task.done),
              check = std::move(task.check)](const WebFetchResult& fetched) mutable {
                 DownloadResult r = std::move(base);
                 r.status = fetched.status;
                 if (!fetched.error.empty()) {
                     r.error = fetched.error;
                 } else if (r.status < 200 || r.status > 299) {
                     r.error = "status " + std::to_string(r.status);
                 } else if (fetched.body.size() > maxBytes) {
                     r.error = "the file is larger than " + std::to_string(maxBytes) + " bytes";
                 } else {
                     r.error = writeWhole(r.path, fetched.body, check);
                 }
                 r.ok = r.error.empty();
                 finish(ticket, std::move(r), std::move(done));
             });
}

}  // namespace engine
