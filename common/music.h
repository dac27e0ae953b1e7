// Music: the game's sound service and scene helper. Every scene layer owns exactly one by value.
//
//   Music music;                                  // reads "soundState", sets the music volume
//   music.playbackGroundMusic("bg.mp3");          // only while the music switch is on
//   music.addSoundButton(50, 70, this);           // the on/off button, z 1 on the layer
//   music.runScene(NextScene::createScene());     // 0.5 s fade through black
//
// The switch governs background music only; effects always play at full gain. The touch lock
// ("touchState") is the one global lock of the app: while it is off the sound button only plays
// its press animation. Missing pictures or sounds leave the button bare or the sound silent.
// The button and its menu belong to the scene graph; this object only points at them.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/geometry.h"

namespace engine {
class Menu;
class MenuButton;
class Node;
class Scene;
}  // namespace engine

class Music {
public:
    // Reads "soundState" (default true) into the switch; music volume 1.0 when on, 0.0 when off.
    Music();
    ~Music() = default;

    // ---- sound ----
    // Starts `path` as looping background music when the switch is on; otherwise nothing.
    void playbackGroundMusic(const std::string& path);
    // Pitch 1.0, pan 0.0, gain 1.0, whatever the switch says.
    void playEffect(const std::string& path, bool loop);
    // Every effect stops; the music goes on.
    void stopAllEffect();
    // The sound button at (x, y) in the layer's space, in a one-button menu at z 1.
    void addSoundButton(float x, float y, engine::Node* layer);
    void addSoundButton(engine::Vec2 point, engine::Node* layer);
    // The button's press handler: toggles when `sender` is this service's button.
    void menuSoundCallback(engine::Node* sender);
    // Press animation always; while the touch lock is on, flips the switch and the stored value.
    void toggleSound();
    void showSoundBtn();
    void hideSoundBtn();
    bool musicOn() const { return musicOn_; }
    engine::MenuButton* soundButton() const { return soundButton_; }
    engine::Menu* soundMenu() const { return soundMenu_; }

    // ---- scene helpers ----
    // Replaces the running scene with `scene` through a 0.5 s fade through black.
    void runScene(std::unique_ptr<engine::Scene> scene);
    // The same as runScene.
    void runWithInterScene(std::unique_ptr<engine::Scene> scene);
    // The global touch lock: on stores true under "touchState", off stores false.
    void enableSceneTouch();
    void disableSceneTouch();
    // Forever: move by (dx, dy) over `duration`, then back by (-dx, -dy) over `duration`.
    void shakeNode(engine::Node* node, float dx, float dy, float duration);

private:
    bool musicOn_ = true;
    engine::MenuButton* soundButton_ = nullptr;
    engine::Menu* soundMenu_ = nullptr;
};
