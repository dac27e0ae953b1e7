// The functions of libcurl the engine calls, looked up in the library when the first transfer is
// made, so that a run that fetches nothing (headless, no promotion server) never loads libcurl and
// the TLS, HTTP/2 and authentication libraries it pulls in.
//
//   const CurlLibrary* curl = curlLibrary();   // nullptr when libcurl is missing (one log line)
//   if (curl) { CURL* easy = curl->easyInit(); curl->easySetopt(easy, CURLOPT_URL, url); }
// The header's types and constants are used as they are; only the calls go through the table.
#pragma once

#include <curl/curl.h>

namespace engine {

struct CurlLibrary {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
};

// libcurl, opened and initialised (curl_global_init) at the first call from any thread; nullptr
// from then on when it cannot be loaded.
const CurlLibrary* curlLibrary();

}  // namespace engine
