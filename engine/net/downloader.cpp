/*
 * Streams each download into a temporary file through libcurl and renames it over the target once
 * the transfer, the status and the caller's check have passed. download() prepares a Transfer and
 * queues it; writeChunk() then fills the file and the completion callback judges the result, both
 * working on that same Transfer. Whatever goes wrong ends in finish() with a reason, except at
 * shutdown, when the work is abandoned unanswered.
 */
#include "engine/net/downloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/scheduler.h"
#include "engine/net/curl_library.h"
#include "engine/net/transfer_worker.h"
#include "engine/platform/temp_file.h"

namespace engine {

namespace {

// One download's temporary file and what the worker learns about it.
struct Transfer {
    DownloadResult result;
    std::string tempPath;
    int fd = -1;
    std::size_t written = 0;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    int writeError = 0;
    char errorText[CURL_ERROR_SIZE] = {};

    // Closes and removes the temporary file: nothing of a failed download stays behind.
    void discard() {
        if (fd >= 0) ::close(fd);
        // Resetting both members makes a second call harmless: a failed commit() discards, and the
        // completion callback then does so again.
        fd = -1;
        if (!tempPath.empty()) ::unlink(tempPath.c_str());
        tempPath.clear();
    }
    // Flushes the temporary file to the disk and renames it over the target.
    bool commit() {
        // Synced before the rename, so that a crash does not leave the target's name on data that
        // never reached the disk.
        const bool synced = ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        fd = -1;
        if (!synced || !closed || ::rename(tempPath.c_str(), result.path.c_str()) != 0) {
            // Saved before discard(), whose own calls may change errno.
            writeError = errno ? errno : EIO;
            discard();
            return false;
        }
        tempPath.clear();
        return true;
    }
};

std::size_t writeChunk(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // The bound is inclusive: with the default 16777216 bytes, a file of exactly that size passes
    // and one more byte stops it. Returning less than n makes libcurl fail the transfer.
    if (t->written + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    std::size_t done = 0;
    while (done < n) {
        // write() may take only part of the chunk, hence the loop from done.
        const ssize_t w = ::write(t->fd, data + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            t->writeError = errno;
            return 0;
        }
        done += static_cast<std::size_t>(w);
    }
    t->written += n;
    return n;
}

}  // namespace

Downloader::Downloader(Scheduler& scheduler)
    : scheduler_(scheduler), worker_(std::make_unique<TransferWorker>()) {}

Downloader::~Downloader() = default;

void Downloader::download(DownloadTask task) {
    engine::trace().emit("download", {{"url", task.url}, {"file", task.path}});
    const std::uint64_t ticket = scheduler_.beginBackgroundWork();
    auto t = std::make_shared<Transfer>();
    t->result.url = task.url;
    t->result.path = task.path;
    t->result.id = task.id;
    t->maxBytes = limits_.maxBytes;

    if (!isWebAddress(task.url)) {
        t->result.error = "not an http(s) address";
        finish(ticket, std::move(t->result), std::move(task.done));
        return;
    }
    t->fd = createTempBeside(task.path, &t->tempPath);
    if (t->fd < 0) {
        t->result.error = std::string("cannot write beside the file: ") + std::strerror(errno);
        finish(ticket, std::move(t->result), std::move(task.done));
        return;
    }
    CURL* easy = makeEasy(task.url, limits_);
    if (!easy) {
        // The temporary file already exists here and would otherwise stay behind.
        t->discard();
        t->result.error = "cannot start a transfer";
        finish(ticket, std::move(t->result), std::move(task.done));
        return;
    }
    const CurlLibrary* curl = curlLibrary();  // loaded: makeEasy made a handle
    curl->easySetopt(easy, CURLOPT_WRITEFUNCTION, &writeChunk);
    // libcurl holds plain pointers into the Transfer; the callback's copy of t keeps it alive
    // until the transfer is over.
    curl->easySetopt(easy, CURLOPT_WRITEDATA, t.get());
    curl->easySetopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    worker_->add(easy, [this, curl, ticket, t, easy, done = std::move(task.done),
                        check = std::move(task.check)](CURLcode code, bool shuttingDown) mutable {
        if (shuttingDown) {
            t->discard();
            scheduler_.abandonBackgroundWork();
            return;
        }
        DownloadResult& r = t->result;
        curl->easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
        if (code != CURLE_OK) {
            // Most specific reason first: when writeChunk() refuses a chunk, libcurl itself knows
            // only that writing failed.
            r.error = t->tooLarge
                          ? "the file is larger than " + std::to_string(t->maxBytes) + " bytes"
                      : t->writeError ? std::string("cannot write: ") + std::strerror(t->writeError)
                      : t->errorText[0] ? std::string(t->errorText)
                                        : std::string(curl->easyStrerror(code));
        } else if (r.status < 200 || r.status > 299) {
            // A complete answer such as a 404 page can arrive with CURLE_OK; its body is in the
            // temporary file and goes with discard().
            r.error = "status " + std::to_string(r.status);
        } else if (const std::string refused = check ? check(t->tempPath) : std::string();
                   !refused.empty()) {
            r.error = refused;
        } else if (!t->commit()) {
            r.error = std::string("cannot write: ") + std::strerror(t->writeError);
        }
        if (!r.error.empty()) t->discard();
        r.ok = r.error.empty();
        finish(ticket, std::move(r), std::move(done));
    });
}

}  // namespace engine
