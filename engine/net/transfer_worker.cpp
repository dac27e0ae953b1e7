#include "engine/net/transfer_worker.h"

#include "engine/platform/url_opener.h"

#include <chrono>
#include <mutex>

namespace engine {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool isWebAddress(const std::string& url) {
    return UrlOpener::isOpenable(url);
}

CURL* makeEasy(const std::string& url, const TransferLimits& limits) {
    initCurlOnce();
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Feed addresses come from outside: nothing but http and https, also after a redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits.connectTimeout * 1000));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout * 1000));
    // Refuses early when the length is announced; the write callbacks enforce it for the rest.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    // Worker threads must not get signals (the resolver's time-outs otherwise use them).
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    return easy;
}

TransferWorker::TransferWorker() {
    initCurlOnce();
    multi_ = curl_multi_init();
}

TransferWorker::~TransferWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (multi_) curl_multi_wakeup(multi_);
    if (thread_.joinable()) thread_.join();
    // Transfers that never started or never finished: they tidy up and post nothing.
    for (Incoming& in : incoming_) {
        in.finished(CURLE_ABORTED_BY_CALLBACK, true);
        curl_easy_cleanup(in.easy);
    }
    for (auto& [easy, finished] : running_) {
        curl_multi_remove_handle(multi_, easy);
        finished(CURLE_ABORTED_BY_CALLBACK, true);
        curl_easy_cleanup(easy);
    }
    if (multi_) curl_multi_cleanup(multi_);
}

void TransferWorker::add(CURL* easy, Finished finished) {
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back({easy, std::move(finished)});
        // Started by the first transfer: an engine that never uses the network has no thread (a
        // process that forks, as the store's kill tests do, then forks a single thread).
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    }
    if (multi_) curl_multi_wakeup(multi_);
}

void TransferWorker::startIncoming() {
    std::vector<Incoming> fresh;
    {
        std::lock_guard lock(mutex_);
        fresh.swap(incoming_);
    }
    for (Incoming& in : fresh) {
        if (!multi_ || curl_multi_add_handle(multi_, in.easy) != CURLM_OK) {
            in.finished(CURLE_FAILED_INIT, false);
            curl_easy_cleanup(in.easy);
            continue;
        }
        running_.emplace(in.easy, std::move(in.finished));
    }
}

void TransferWorker::finishDone() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        curl_multi_remove_handle(multi_, easy);
        auto it = running_.find(easy);
        if (it != running_.end()) {
            Finished finished = std::move(it->second);
            running_.erase(it);
            finished(code, false);
        }
        curl_easy_cleanup(easy);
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
        curl_multi_perform(multi_, &active);
        finishDone();
        curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    }
}

}  // namespace engine
