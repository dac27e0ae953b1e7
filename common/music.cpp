#include "common/music.h"

#include "common/keys.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/director.h"
#include "engine/graph/actions.h"
#include "engine/graph/menu.h"
#include "engine/graph/scene.h"
#include "engine/graph/sprite.h"
#include "engine/input/event_dispatcher.h"
#include "engine/platform/kv_store.h"

using namespace engine;

namespace {
constexpr const char* kSoundOn = "soundOn.png";
constexpr const char* kSoundOff = "soundOff.png";
constexpr const char* kMusic = "bg.mp3";
}  // namespace

Music::Music() : musicOn_(KeyValueStore::shared().getBool(keys::soundState, true)) {
    AudioEngine::shared().setBackgroundMusicVolume(musicOn_ ? 1.0f : 0.0f);
}

void Music::playbackGroundMusic(const std::string& path) {
    if (musicOn_) AudioEngine::shared().playBackgroundMusic(path, true);
}

void Music::playEffect(const std::string& path, bool loop) {
    AudioEngine::shared().playEffect(path, loop, 1.0f, 0.0f, 1.0f);
}

void Music::stopAllEffect() {
    AudioEngine::shared().stopAllEffects();
}

void Music::addSoundButton(float x, float y, Node* layer) {
    addSoundButton(Vec2{x, y}, layer);
}

void Music::addSoundButton(Vec2 point, Node* layer) {
    if (!layer) return;
    const char* picture = musicOn_ ? kSoundOn : kSoundOff;
    auto button = MenuButton::create(Sprite::create(picture), Sprite::create(picture),
                                     [this](MenuButton* sender) { menuSoundCallback(sender); });
    button->setName("soundButton");
    button->placeAt(point);
    soundButton_ = button.get();
    auto menu = Menu::create(std::move(button));
    menu->setName("soundMenu");
    menu->placeAt({0, 0});
    soundMenu_ = layer->addChild(std::move(menu), 1);
}

void Music::menuSoundCallback(Node* sender) {
    if (sender != nullptr && sender == soundButton_) toggleSound();
}

void Music::toggleSound() {
    if (!soundButton_) return;
    auto& store = KeyValueStore::shared();
    const bool lockOn = store.getBool(keys::touchState, true);
    soundButton_->runAction(Sequence::create(EaseCubicInOut::create(ScaleTo::create(0.2f, 0.8f)),
                                             EaseCubicInOut::create(ScaleTo::create(0.2f, 1.0f))));
    if (!lockOn) return;
    const char* picture = nullptr;
    if (!musicOn_) {
        store.setBool(keys::soundState, true);
        musicOn_ = true;
        AudioEngine::shared().setBackgroundMusicVolume(1.0f);
        AudioEngine::shared().playBackgroundMusic(kMusic, true);
        picture = kSoundOn;
    } else {
        store.setBool(keys::soundState, false);
        musicOn_ = false;
        // The track keeps running silently; switching on restarts it from the beginning.
        AudioEngine::shared().setBackgroundMusicVolume(0.0f);
        picture = kSoundOff;
    }
    soundButton_->setNormalImage(Sprite::create(picture));
    soundButton_->setPressedImage(Sprite::create(picture));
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
    Director::shared().replaceScene(std::move(scene), 0.5f);
}

void Music::runWithInterScene(std::unique_ptr<Scene> scene) {
    runScene(std::move(scene));
}

void Music::enableSceneTouch() {
    KeyValueStore::shared().setBool(keys::touchState, true);
}

void Music::disableSceneTouch() {
    KeyValueStore::shared().setBool(keys::touchState, false);
}

void Music::shakeNode(Node* node, float dx, float dy, float duration) {
    if (!node) return;
    node->runAction(RepeatForever::create(Sequence::create(MoveBy::create(duration, {dx, dy}),
                                                           MoveBy::create(duration, {-dx, -dy}))));
}

void Music::beginLeaving(bool switchTouchLockOff) {
    AudioEngine::shared().stopAllEffects();
    EventDispatcher::shared().removeAll();
    if (switchTouchLockOff) KeyValueStore::shared().setBool(keys::touchState, false);
}
