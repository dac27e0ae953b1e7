// TransferWorker: one thread that runs libcurl transfers for the HTTP client and the downloader, so
// that no network wait ever happens on the main thread.
//
//   TransferWorker worker;                       // its thread starts with the first transfer
//   CURL* easy = makeEasy(url, limits);          // common options: schemes, redirects, time limits
//   worker.add(easy, [state](CURLcode code, bool shuttingDown) { ... });   // runs on the worker
//   // destroying the worker stops every transfer still running and joins the thread
//
// The `finished` callback runs on the worker thread once per transfer, after which the worker frees
// the handle. While the worker is being destroyed, transfers still running get `shuttingDown` true:
// they clean up after themselves (a download removes its temporary file) and post nothing. The
// worker's thread wakes at least every 100 ms, so destroying it never waits on a silent server.
// add() may be called from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <curl/curl.h>

#include "engine/net/transfer_limits.h"

namespace engine {

struct CurlLibrary;

// A new easy handle for `url` with the options every transfer shares (see TransferLimits), or null
// when libcurl cannot make one. The caller adds its write callback.
CURL* makeEasy(const std::string& url, const TransferLimits& limits);

class TransferWorker {
public:
    using Finished = std::function<void(CURLcode code, bool shuttingDown)>;

    TransferWorker();
    ~TransferWorker();
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    // Takes over `easy` and starts it on the worker thread.
    void add(CURL* easy, Finished finished);

private:
    void loop();
    void startIncoming();
    void finishDone();

    struct Incoming {
        CURL* easy;
        Finished finished;
    };
    const CurlLibrary* curl_ = nullptr;  // set with the thread, under mutex_
    CURLM* multi_ = nullptr;             // set with the thread, under mutex_
    std::mutex mutex_;
    std::vector<Incoming> incoming_;               // guarded by mutex_
    bool stop_ = false;                            // guarded by mutex_
    std::unordered_map<CURL*, Finished> running_;  // worker thread only
    std::thread thread_;                           // started by the first add(), under mutex_
};

}  // namespace engine
