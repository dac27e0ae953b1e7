// Transfer limits: the bounds every HTTP request and download keeps to, and the addresses the
// engine fetches at all. Shared by the libcurl transfers of the desktop and the browser's fetch.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

// The bounds every transfer keeps to. A peer that sends more than maxBytes, or that redirects more
// than maxRedirects times or to a scheme other than http or https, fails the transfer.
struct TransferLimits {
    double connectTimeout = 10;  // seconds until the connection stands
    double totalTimeout = 30;    // seconds for the whole transfer, redirects included
    std::size_t maxBytes = 1 << 20;
    long maxRedirects = 5;
};

// True for an http:// or https:// address with a host (the scheme in any case) and no control
// characters or spaces, as UrlOpener::isOpenable: the only addresses the engine fetches.
bool isWebAddress(const std::string& url);

}  // namespace engine
