// Application: the base of the game's application object, the four hooks the platform calls, and
// the process-wide owning pointer the native start hook fills.
//
//   class AppDelegate : public engine::Application { ... };
//   engine::Application::install(std::make_unique<AppDelegate>());   // the native start hook
//   engine::Application::instance()->didFinishLaunching();            // the platform, once
//
// install() stores the new object first and destroys an earlier one afterwards, so code run by the
// old object's destructor already sees the new instance. Main thread only.
#pragma once

#include <memory>

namespace engine {

// Bits per channel of the drawing surface the platform creates.
struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8;
    int depth = 24, stencil = 8;
    int multisamplingCount = 0;  // 0: multisampling off
};

class Application {
public:
    virtual ~Application() = default;

    // Before the view is created: hand the surface attributes to the platform
    // (setContextAttributes).
    virtual void initContextAttributes() {}
    // Once, after the platform has started the engine. Returns true to go on running.
    virtual bool didFinishLaunching() = 0;
    // The app leaves the foreground.
    virtual void didEnterBackground() = 0;
    // The app returns to the foreground.
    virtual void willEnterForeground() = 0;

    // The object installed by the native start hook, or null.
    static Application* instance();
    // Takes ownership; an earlier object is destroyed after the new one is stored.
    static void install(std::unique_ptr<Application> app);

    static void setContextAttributes(const ContextAttributes& attributes);
    static const ContextAttributes& contextAttributes();
};

}  // namespace engine
