/*
 * Looks up libcurl's functions at run time and hands them out as one table, complete or not at
 * all. curlLibrary() runs load() on its first call and keeps the outcome, so a failed load is not
 * tried again and callers need test only one pointer.
 */
#include "engine/net/curl_library.h"

#include "engine/platform/shared_library.h"

namespace engine {

namespace {

const CurlLibrary* load() {
    static const SharedLibrary lib("libcurl.so.4",
                                   "the promotion feeds and downloads are without effect");
    // Static, since load() returns its address to callers that keep using it.
    static CurlLibrary curl;
    const bool bound = lib.isOpen() && lib.bind(curl.globalInit, "curl_global_init") &&
                       lib.bind(curl.easyInit, "curl_easy_init") &&
                       lib.bind(curl.easySetopt, "curl_easy_setopt") &&
                       lib.bind(curl.easyGetinfo, "curl_easy_getinfo") &&
                       lib.bind(curl.easyStrerror, "curl_easy_strerror") &&
                       lib.bind(curl.easyCleanup, "curl_easy_cleanup") &&
                       lib.bind(curl.multiInit, "curl_multi_init") &&
                       lib.bind(curl.multiAddHandle, "curl_multi_add_handle") &&
                       lib.bind(curl.multiRemoveHandle, "curl_multi_remove_handle") &&
                       lib.bind(curl.multiPerform, "curl_multi_perform") &&
                       lib.bind(curl.multiPoll, "curl_multi_poll") &&
                       lib.bind(curl.multiWakeup, "curl_multi_wakeup") &&
                       lib.bind(curl.multiInfoRead, "curl_multi_info_read") &&
                       lib.bind(curl.multiCleanup, "curl_multi_cleanup");
    // bound is tested first: after a failed lookup globalInit may still be null, and a partly
    // filled table is never returned.
    if (!bound || curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &curl;
}

}  // namespace

const CurlLibrary* curlLibrary() {
    // A function-local static: loaded once, safely from any thread.
    static const CurlLibrary* curl = load();
    return curl;
}

}  // namespace engine
