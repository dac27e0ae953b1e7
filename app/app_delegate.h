// AppDelegate: the game's application object. The platform calls its four hooks; the launch hook
// sets up the view, the search paths and the keys of a run, starts the promotion requests and runs
// the first scene. It keeps no state of its own. Main thread only.
#pragma once

#include "engine/system/engine.h"

#include "engine/system/application.h"

struct CashierData;

class AppDelegate : public engine::Application {
public:
    // Red, green, blue, alpha 8 bits, depth 24, stencil 8, no multisampling.
    void initContextAttributes() override;
    // The launch sequence; always true.
    bool didFinishLaunching() override;
    // Stops the frame loop; nothing else.
    void didEnterBackground() override;
    // Restarts the frame loop; nothing else.
    void willEnterForeground() override;
};

// The native start hook: makes the application object and stores it in the process-wide pointer.
void minimartNativeStart();

// Makes every scene reachable by its layer class name (the runner's --start), the cashier counter
// playing `cashier` (by default its compiled-in table). A counter whose table did not read would
// have no script to play, so it is left out: the buttons that lead to it find no scene and leave
// their own scene as it was.
void registerScenes();
void registerScenes(const CashierData& cashier);
// The game's name, window title and Java activity class, for the engine.
engine::EngineSettings minimartEngineSettings();

// The leaving steps of the title screen, where every run starts: the runner takes them before
// --start switches to another scene.
void leaveFirstScene();
