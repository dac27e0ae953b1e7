/*
 * Keeps one owned application object and one set of surface attributes for the whole process.
 */
#include "engine/system/application.h"

#include <utility>

namespace engine {

namespace {
std::unique_ptr<Application>& slot() {
    // Built on the first call, so code running during static initialisation can already use it.
    static std::unique_ptr<Application> app;
    return app;
}
ContextAttributes g_attributes;
}  // namespace

Application* Application::instance() {
    return slot().get();
}

void Application::install(std::unique_ptr<Application> app) {
    std::unique_ptr<Application> old = std::exchange(slot(), std::move(app));
    old.reset();
}

void Application::setContextAttributes(const ContextAttributes& attributes) {
    g_attributes = attributes;
}

const ContextAttributes& Application::contextAttributes() {
    return g_attributes;
}

}  // namespace engine
