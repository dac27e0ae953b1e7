#include "common/music.h"

#include "common/keys.h"
#include "common/scene_switch.h"
#include "common/sound_effects.h"
#include "common/touch_lock.h"
#include "engine/audio/audio_engine.h"
#include "engine/graph/actions.h"
#include "engine/graph/menu.h"
#include "engine/graph/scene.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

using namespace engine;

namespace {
constexpr const char* kSoundOn = "soundOn.png";
constexpr const char* kSoundOff = "soundOff.png";
constexpr const char* kMusic = "bg.mp3";
}  // namespace

Music::Music() : musicOn_(engine::store().getBool(keys::soundState, true)) {
    engine::audio().setBackgroundMusicVolume(musicOn_ ? 1.0f : 0.0f);
}

void Music::playbackGroundMusic(const std::string& path) {
    if (musicOn_) engine::audio().playBackgroundMusic(path, true);
}

void Music::playEffect(const std::string& path, bool loop) {
    effects::play(path, loop);
}

void Music::stopAllEffect() {
    effects::stopAll();
}

void Music::addSoundButton(float x, float y, Node* layer) {
    addSoundButton(Vec2{x, y}, layer);
}

void Music::addSoundButton(Vec2 point, Node* layer) {
    if (!layer) return;
    const char* picture = musicOn_ ? kSoundOn : kSoundOff;
    auto button = std::make_unique<MenuButton>(
        std::make_unique<Sprite>(picture), std::make_unique<Sprite>(picture),
        [this](MenuButton* sender) { menuSoundCallback(sender); });
    button->setName("soundButton");
    button->placeAt(point);
    soundButton_ = button.get();
    auto menu = std::make_unique<Menu>(std::move(button));
    menu->setName("soundMenu");
    menu->placeAt({0, 0});
    soundMenu_ = layer->addChild(std::move(menu), 1);
}

void Music::menuSoundCallback(Node* sender) {
    if (sender != nullptr && sender == soundButton_) toggleSound();
}

void Music::toggleSound() {
    if (!soundButton_) return;
    auto& store = engine::store();
    const bool lockOn = touchlock::isOn();
    soundButton_->run(
        sequence(easeCubicInOut(scaleTo(0.2f, 0.8f)), easeCubicInOut(scaleTo(0.2f, 1.0f))));
    if (!lockOn) return;
    const char* picture = nullptr;
    if (!musicOn_) {
        store.setBool(keys::soundState, true);
        musicOn_ = true;
        engine::audio().setBackgroundMusicVolume(1.0f);
        engine::audio().playBackgroundMusic(kMusic, true);
        picture = kSoundOn;
    } else {
        store.setBool(keys::soundState, false);
        musicOn_ = false;
        // The track keeps running silently; switching on restarts it from the beginning.
        engine::audio().setBackgroundMusicVolume(0.0f);
        picture = kSoundOff;
    }
    soundButton_->setNormalImage(std::make_unique<Sprite>(picture));
    soundButton_->setPressedImage(std::make_unique<Sprite>(picture));
}

void Music::showSoundBtn() {
    if (!soundMenu_) return;
    soundMenu_->setVisible(true);
    soundMenu_->setEnabled(true);
}

void Music::hideSoundBtn() {
    if (!soundMenu_) return;
    soundMenu_->setVisible(false);
    soundMenu_->setEnabled(false);
}

void Music::runScene(std::unique_ptr<Scene> scene) {
    fadeToScene(std::move(scene));
}

void Music::runWithInterScene(std::unique_ptr<Scene> scene) {
    runScene(std::move(scene));
}

void Music::enableSceneTouch() {
    touchlock::switchOn();
}

void Music::disableSceneTouch() {
    touchlock::switchOff();
}

void Music::shakeNode(Node* node, float dx, float dy, float duration) {
    if (!node) return;
    node->run(repeatForever(sequence(moveBy(duration, {dx, dy}), moveBy(duration, {-dx, -dy}))));
}
