// SoundSwitch: the music switch and the sound on/off button that shows and flips it. The switch
// is read from "soundState" when built and governs background music only (muted by volume, so the
// track runs on silently); a press flips it and the stored value together, but only while the
// global touch lock is on; otherwise the press only plays its animation.
//
//   SoundSwitch sound;                  // reads "soundState", sets the music volume
//   sound.playMusic("bg.mp3");          // only while the switch is on
//   sound.addButton({50, 70}, layer);   // in a one-button menu at z 1 on the layer
// The button and its menu belong to the scene graph; this object only points at them, and they
// call back into it, so it is neither copied nor moved. Missing pictures leave the button bare.
// Main thread only.
#pragma once

#include <string>

#include "engine/core/geometry.h"

namespace engine {
class Menu;
class MenuButton;
class Node;
}  // namespace engine

class SoundSwitch {
public:
    // Reads "soundState" (default true); music volume 1.0 when on, 0.0 when off.
    SoundSwitch();
    SoundSwitch(const SoundSwitch&) = delete;
    SoundSwitch& operator=(const SoundSwitch&) = delete;

    // Starts `path` as looping background music when the switch is on; otherwise nothing.
    void playMusic(const std::string& path);
    // The button at `point` in the layer's space, "soundOn.png" or "soundOff.png" as the switch is.
    void addButton(engine::Vec2 point, engine::Node* layer);
    // The button's press handler: presses when `sender` is this switch's button.
    void onPress(engine::Node* sender);
    // The press animation always; while the touch lock is on, flips the switch.
    void press();
    void showButton();
    void hideButton();

    bool musicOn() const { return musicOn_; }
    engine::MenuButton* button() const { return button_; }
    engine::Menu* menu() const { return menu_; }

private:
    bool musicOn_ = true;
    engine::MenuButton* button_ = nullptr;
    engine::Menu* menu_ = nullptr;
};
