// The desktop and headless entry point: the runner plays the platform's part.
#include "app/app_delegate.h"
#include "app/game_checks.h"
#include "engine/runner/options.h"
#include "engine/runner/runner.h"
#include "promotion/promotion.h"

// Debug builds run under LeakSanitizer; the embedded JVM, and the system's D-Bus library that
// SDL's desktop start-up loads, keep their own memory until the process ends, which is not a leak
// of ours. Only those libraries are exempt.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libjava.so\nleak:libjli.so\nleak:libzip.so\nleak:libnio.so\n"
           "leak:libdbus\n";
}

namespace {
void applyOptions(const engine::Options& options) {
    if (!options.promoServer.empty()) Promotion::setServerAddress(options.promoServer);
}
}  // namespace

int main(int argc, char** argv) {
    // The first scene's layout: without it a folder is not the game's assets.
    return engine::runMain(argc, argv,
                           {.engine = minimartEngineSettings(),
                            .version = MINIMART_VERSION,
                            .installedResources = MINIMART_INSTALLED_RESOURCES,
                            .registerScenes = &registerScenes,
                            .applyOptions = &applyOptions,
                            .nativeStart = &minimartNativeStart,
                            .resourceMarker = "scenes/mainScene.csb",
                            .leaveScene = &leaveFirstScene,
                            .checkFrame = &checkGameFrame,
                            // The exit dialog's "yes" ends the game, and with it a monkey run.
                            .monkeyAvoid = {"yes"}});
}
