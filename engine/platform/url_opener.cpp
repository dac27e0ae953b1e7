#include "engine/platform/url_opener.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/trace.h"

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace engine {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

#ifdef __EMSCRIPTEN__
EM_JS(void, pageOpenTab, (const char* url),
      { window.open(UTF8ToString(url), "_blank", "noopener"); });
#else
// Waits for the child in the background: xdg-open returns once the browser is launched, and a
// child nobody waits for would stay a zombie until the game ends.
void reapLater(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        int status = 0;
        waitpid(pid, &status, 0);  // no thread to spare: wait here rather than leave a zombie
    }
}

bool spawnXdgOpen(const std::string& url) {
    // The child gets an empty signal mask: the thread calling us may block signals for its own use.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

    // An argument vector, no shell: the address reaches xdg-open as one argument, whatever it
    // holds.
    char program[] = "xdg-open";
    std::string arg = url;
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, program, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        log("url: cannot start xdg-open for %s: %s", url.c_str(), std::strerror(err));
        return false;
    }
    reapLater(pid);
    return true;
}
#endif

}  // namespace

bool UrlOpener::isOpenable(const std::string& url) {
    size_t hostStart = 0;
    if (startsWithNoCase(url, "http://")) {
        hostStart = 7;
    } else if (startsWithNoCase(url, "https://")) {
        hostStart = 8;
    } else {
        return false;
    }
    if (hostStart >= url.size()) return false;
    char first = url[hostStart];
    if (first == '/' || first == '?' || first == '#') return false;  // no host
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) return false;  // spaces and control characters
    }
    return true;
}

bool UrlOpener::openUrl(const std::string& url) {
    engine::trace().emit("url", {{"url", url}});
    if (!isOpenable(url)) {
        log("url: refused to open %s (only http:// and https:// addresses)", url.c_str());
        return false;
    }
    if (headless_) return true;
#ifdef __EMSCRIPTEN__
    // A new tab, which gets no handle back on the game's page.
    pageOpenTab(url.c_str());
    return true;
#else
    return spawnXdgOpen(url);
#endif
}

}  // namespace engine
