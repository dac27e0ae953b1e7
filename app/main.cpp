// The desktop and headless entry point: the runner plays the platform's part.
#include "app/app_delegate.h"
#include "engine/runner.h"

int main(int argc, char** argv) {
    registerScenes();
    return engine::runMain(argc, argv, {.nativeStart = &minimartNativeStart});
}
