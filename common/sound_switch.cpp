/*
 * Keeps one boolean, musicOn_, in step with its stored value, the music volume and the button's
 * picture. The constructor reads it from the store, playMusic consults it and press flips it.
 * addButton builds the button, hands it to the layer inside a menu and leaves raw pointers behind;
 * press, showButton and hideButton work through those and do nothing until it has run.
 */
#include "common/sound_switch.h"

#include <memory>

#include "common/keys.h"
#include "common/touch_lock.h"
#include "engine/audio/audio_engine.h"
#include "engine/graph/actions.h"
#include "engine/graph/menu.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/system/engine.h"

using namespace engine;

namespace {
constexpr const char* kSoundOn = "soundOn.png";
constexpr const char* kSoundOff = "soundOff.png";
constexpr const char* kMusic = "bg.mp3";
}  // namespace

SoundSwitch::SoundSwitch() : musicOn_(engine::store().getBool(keys::soundState, true)) {
    engine::audio().setBackgroundMusicVolume(musicOn_ ? 1.0f : 0.0f);
}

void SoundSwitch::playMusic(const std::string& path) {
    if (musicOn_) engine::audio().playBackgroundMusic(path, true);
}

void SoundSwitch::addButton(Vec2 point, Node* layer) {
    if (!layer) return;
    const char* picture = musicOn_ ? kSoundOn : kSoundOff;
    auto button = std::make_unique<MenuButton>(std::make_unique<Sprite>(picture),
                                               std::make_unique<Sprite>(picture),
                                               [this](MenuButton* sender) { onPress(sender); });
    button->setName("soundButton");
    button->placeAt(point);
    // Taken before the move below empties the unique_ptr; from then on the menu owns the button.
    button_ = button.get();
    auto menu = std::make_unique<Menu>(std::move(button));
    menu->setName("soundMenu");
    menu->placeAt({0, 0});
    menu_ = layer->addChild(std::move(menu), 1);
}

void SoundSwitch::onPress(Node* sender) {
    if (sender != nullptr && sender == button_) press();
}

void SoundSwitch::press() {
    if (!button_) return;
    const bool lockOn = touchlock::isOn();
    button_->run(sequence(easeCubicInOut(scaleTo(0.2, 0.8f)), easeCubicInOut(scaleTo(0.2, 1.0f))));
    if (!lockOn) return;
    auto& store = engine::store();
    const char* picture = nullptr;
    if (!musicOn_) {
        store.setBool(keys::soundState, true);
        musicOn_ = true;
        engine::audio().setBackgroundMusicVolume(1.0f);
        // Started here because nothing may be playing: while the switch was off, playMusic
        // returned without starting its track. It is bg.mp3 that starts, whatever path playMusic
        // was last given.
        engine::audio().playBackgroundMusic(kMusic, true);
        picture = kSoundOn;
    } else {
        store.setBool(keys::soundState, false);
        musicOn_ = false;
        // The track keeps running silently; switching on restarts it from the beginning.
        engine::audio().setBackgroundMusicVolume(0.0f);
        picture = kSoundOff;
    }
    // Both images change, or the button would show the old state while held down. Each call takes
    // ownership of its picture, hence two sprites.
    button_->setNormalImage(std::make_unique<Sprite>(picture));
    button_->setPressedImage(std::make_unique<Sprite>(picture));
}

void SoundSwitch::showButton() {
    if (!menu_) return;
    menu_->setVisible(true);
    menu_->setEnabled(true);
}

void SoundSwitch::hideButton() {
    if (!menu_) return;
    menu_->setVisible(false);
    menu_->setEnabled(false);
}
