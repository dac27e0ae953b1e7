#include "engine/net/transfer_worker.h"

#include "engine/net/curl_library.h"

#include <chrono>
#include <mutex>

namespace engine {

CURL* makeEasy(const std::string& url, const TransferLimits& limits) {
    const CurlLibrary* curl = curlLibrary();
    CURL* easy = curl ? curl->easyInit() : nullptr;
    if (!easy) return nullptr;
    curl->easySetopt(easy, CURLOPT_URL, url.c_str());
    // Feed addresses come from outside: nothing but http and https, also after a redirect.
    curl->easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl->easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easySetopt(easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl->easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits.connectTimeout * 1000));
    curl->easySetopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout * 1000));
    // Refuses early when the length is announced; the write callbacks enforce it for the rest.
    curl->easySetopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    // Worker threads must not get signals (the resolver's time-outs otherwise use them).
    curl->easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    return easy;
}

TransferWorker::TransferWorker() = default;

TransferWorker::~TransferWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (multi_) curl_->multiWakeup(multi_);
    if (thread_.joinable()) thread_.join();
    // Transfers that never started or never finished: they tidy up and post nothing.
    for (Incoming& in : incoming_) {
        in.finished(CURLE_ABORTED_BY_CALLBACK, true);
        curl_->easyCleanup(in.easy);
    }
    for (auto& [easy, finished] : running_) {
        curl_->multiRemoveHandle(multi_, easy);
        finished(CURLE_ABORTED_BY_CALLBACK, true);
        curl_->easyCleanup(easy);
    }
    if (multi_) curl_->multiCleanup(multi_);
}

void TransferWorker::add(CURL* easy, Finished finished) {
    const CurlLibrary* curl = nullptr;
    CURLM* multi = nullptr;
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back({easy, std::move(finished)});
        // Started by the first transfer: an engine that never uses the network has no thread (a
        // process that forks, as the store's kill tests do, then forks a single thread) and has
        // not loaded libcurl. An easy handle exists only when libcurl is loaded.
        if (!thread_.joinable()) {
            curl_ = curlLibrary();
            multi_ = curl_->multiInit();
            thread_ = std::thread([this] { loop(); });
        }
        curl = curl_;
        multi = multi_;
    }
    if (multi) curl->multiWakeup(multi);
}

void TransferWorker::startIncoming() {
    std::vector<Incoming> fresh;
    {
        std::lock_guard lock(mutex_);
        fresh.swap(incoming_);
    }
    for (Incoming& in : fresh) {
        if (!multi_ || curl_->multiAddHandle(multi_, in.easy) != CURLM_OK) {
            in.finished(CURLE_FAILED_INIT, false);
            curl_->easyCleanup(in.easy);
            continue;
        }
        running_.emplace(in.easy, std::move(in.finished));
    }
}

void TransferWorker::finishDone() {
    int left = 0;
    while (CURLMsg* msg = curl_->multiInfoRead(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        curl_->multiRemoveHandle(multi_, easy);
        auto it = running_.find(easy);
        if (it != running_.end()) {
            Finished finished = std::move(it->second);
            running_.erase(it);
            finished(code, false);
        }
        curl_->easyCleanup(easy);
    }
}

void TransferWorker::loop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        startIncoming();
        if (!multi_) {  // libcurl could not start: every transfer has failed already
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        int active = 0;
        curl_->multiPerform(multi_, &active);
        finishDone();
        curl_->multiPoll(multi_, nullptr, 0, 100, nullptr);
    }
}

}  // namespace engine
