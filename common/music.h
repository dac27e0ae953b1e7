// Music: the game's sound service and scene helper. Every scene layer owns exactly one by value.
//
//   Music music;                                  // reads "soundState", sets the music volume
//   music.playbackGroundMusic("bg.mp3");          // only while the music switch is on
//   music.addSoundButton(50, 70, this);           // the on/off button, z 1 on the layer
//   music.runScene(NextScene::createScene());     // 0.5 s fade through black
//
// It gathers, under the names every scene uses, four concerns that each live in a small piece of
// their own: the music switch and its button (SoundSwitch), sound effects (sound_effects.h), the
// scene switch (scene_switch.h, where leaving a scene is too), the global touch lock
// (touch_lock.h) and the hint shake (node_shake.h). Code that needs only one of them may use the
// piece directly. The switch governs background music only; effects always play at full gain.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/sound_switch.h"
#include "engine/core/geometry.h"
#include "engine/core/time.h"

namespace engine {
class Menu;
class MenuButton;
class Node;
class Scene;
}  // namespace engine

class Music {
public:
    // Reads "soundState" (default true) into the switch; music volume 1.0 when on, 0.0 when off.
    Music() = default;

    // ---- sound ----
    // Starts `path` as looping background music when the switch is on; otherwise nothing.
    void playbackGroundMusic(const std::string& path) { sound_.playMusic(path); }
    // Pitch 1.0, pan 0.0, gain 1.0, whatever the switch says.
    void playEffect(const std::string& path, bool loop);
    // Every effect stops; the music goes on.
    void stopAllEffect();
    // The sound button at (x, y) in the layer's space, in a one-button menu at z 1.
    void addSoundButton(float x, float y, engine::Node* layer) { sound_.addButton({x, y}, layer); }
    void addSoundButton(engine::Vec2 point, engine::Node* layer) { sound_.addButton(point, layer); }
    // The button's press handler: toggles when `sender` is this service's button.
    void menuSoundCallback(engine::Node* sender) { sound_.onPress(sender); }
    // Press animation always; while the touch lock is on, flips the switch and the stored value.
    void toggleSound() { sound_.press(); }
    void showSoundBtn() { sound_.showButton(); }
    void hideSoundBtn() { sound_.hideButton(); }
    bool musicOn() const { return sound_.musicOn(); }
    engine::MenuButton* soundButton() const { return sound_.button(); }
    engine::Menu* soundMenu() const { return sound_.menu(); }

    // ---- scene helpers ----
    // Replaces the running scene with `scene` through a 0.5 s fade through black.
    void runScene(std::unique_ptr<engine::Scene> scene);
    // The same as runScene.
    void runWithInterScene(std::unique_ptr<engine::Scene> scene);
    // The global touch lock: on stores true under "touchState", off stores false.
    void enableSceneTouch();
    void disableSceneTouch();
    // Forever: move by (dx, dy) over `duration`, then back by (-dx, -dy) over `duration`.
    void shakeNode(engine::Node* node, float dx, float dy, engine::Seconds duration);

private:
    SoundSwitch sound_;
};
