/*
 * Runs a GET in the browser: webFetch moves the callback to the heap and hangs it on the request;
 * finished takes it back, turns the outcome into a WebFetchResult and calls it.
 */
#include "engine/net/web_fetch.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <memory>

namespace engine {

namespace {

using Done = std::function<void(const WebFetchResult&)>;

void finished(emscripten_fetch_t* fetch) {
    std::unique_ptr<Done> done(static_cast<Done*>(fetch->userData));
    WebFetchResult r;
    r.status = fetch->status;
    if (fetch->status == 0) {
        r.error = "no answer (network, time limit or the page's origin rules)";
    } else if (fetch->data && fetch->numBytes > 0) {
        r.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    }
    // Closing frees fetch->data, so the body is copied out first and fetch is not touched
    // afterwards.
    emscripten_fetch_close(fetch);
    (*done)(r);
}

}  // namespace

void webFetch(const std::string& url, const TransferLimits& limits, Done done) {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(limits.totalTimeout * 1000);
    attr.userData = new Done(std::move(done));
    attr.onsuccess = &finished;
    // A 404 also arrives here, with its status set, so finished reports it as an answer.
    attr.onerror = &finished;
    emscripten_fetch(&attr, url.c_str());
}

}  // namespace engine
