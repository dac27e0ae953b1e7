// UrlOpener: opens a web address in the user's browser (the promotion links, the store page).
//
//   engine::urlOpener().setHeadless(false);          // desktop start-up
//   engine::urlOpener().openUrl("https://example.org/app");
// Every call is traced as "url" {url}. On the desktop the address is handed to `xdg-open` as one
// argument, started without a shell, and the child is reaped in the background so no zombie is
// left. Only http:// and https:// addresses are opened: anything else (market:, file:, javascript:,
// an address with control characters) is refused with one log line and openUrl returns false; so is
// a failure to start xdg-open. Headless (the default, so tests never launch a browser) the address
// is checked the same way and traced, and nothing is started. Main thread only.
#pragma once

#include <string>
#include "engine/core/service.h"

namespace engine {

class UrlOpener {
public:
    // Headless: check and trace only. Desktop: also start xdg-open. Default: headless.
    void setHeadless(bool headless) { headless_ = headless; }
    // True while nothing is started.
    bool headless() const { return headless_; }

    // Traces, checks and (desktop) opens `url`; true when it was accepted and, on the desktop, the
    // opener was started (not whether a browser appeared: xdg-open reports that to no one).
    bool openUrl(const std::string& url);

    // True for an http:// or https:// address (scheme in any case) with a host part and no
    // control characters or spaces.
    static bool isOpenable(const std::string& url);

private:
    bool headless_ = true;
};

// The URL opener of the engine that is alive.
inline UrlOpener& urlOpener() {
    return ServiceSlot<UrlOpener>::get();
}

}  // namespace engine
