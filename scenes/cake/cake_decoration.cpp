// The cake decorating scene's two results: a chosen decoration flying onto the cake and landing,
// and the snapshot of the decorated cake.
#include <memory>

#include "engine/content/particle_system.h"
#include "engine/graph/actions.h"
#include "engine/graph/sprite.h"
#include "engine/platform/user_files.h"
#include "engine/render/screen_capture.h"
#include "engine/render/texture.h"
#include "engine/system/engine.h"
#include "scenes/cake/cake_making.h"
#include "scenes/cake/cake_table.h"
#include "scenes/cake/picture_taken.h"

using namespace engine;

void GamePlaySceneCakeMaking::updateTexture(int category, const std::string& path, Node* target,
                                            Vec2 touchPoint) {
    gridFunOut();
    if (!target) return;  // a layout without this place: nothing to decorate
    const Vec2 goal =
        target->parent() ? target->parent()->toWorldSpace(target->position()) : target->position();

    auto flying = std::make_unique<Sprite>(path);
    flying->setName("flyingDecoration");
    flying->placeAt(touchPoint);
    flying->setScale(0.5f);
    Sprite* copy = addChild(std::move(flying), 5);

    if (flightTrail_) {
        // Placed before the restart, so that the burst starts where the finger is.
        flightTrail_->placeAt(touchPoint);
        flightTrail_->resetSystem();
        ParticleSystem* trail = flightTrail_;
        trail->run(sequence(moveTo(table_.flight, goal), call([trail] { trail->stopSystem(); }),
                            delay(0.1)));
    }
    // The category travels with the flight: a category opened meanwhile changes nothing here.
    copy->run(sequence(
        easeCubicInOut(moveTo(table_.flight, goal)),
        call([this, category, path, copy, target] { land(category, path, copy, target); })));
}

void GamePlaySceneCakeMaking::land(int category, const std::string& path, Node* copy,
                                   Node* target) {
    if (auto* sprite = dynamic_cast<Sprite*>(target)) sprite->setImage(path);
    target->setVisible(true);
    copy->removeFromParent();
    run(sequence(delay(2.0), call([this] {
                     if (endSparkle_) endSparkle_->resetSystem();
                 })));
    const std::vector<std::string>& rim = table_.categories[category].rim;
    for (std::size_t i = 0; i < rim.size(); ++i) {
        auto* place = dynamic_cast<Sprite*>(root_ ? root_->findByName(rim[i]) : nullptr);
        if (place) place->setImage(table_.picture(category, static_cast<int>(i) + 1));
    }
    if (bursts_[category]) bursts_[category]->resetSystem();
    ads_.playEffect(table_.categories[category].sound, false);
}

void GamePlaySceneCakeMaking::showControls(bool shown) {
    for (Node* item : items_) {
        if (item) item->setVisible(shown);
    }
    // The board they sit on goes with them: an empty frame at the edge of the picture otherwise.
    if (itemBoard_) itemBoard_->setVisible(shown);
    for (Node* button :
         {static_cast<Node*>(home_), static_cast<Node*>(capture_), static_cast<Node*>(next_)}) {
        if (button) button->setVisible(shown);
    }
    if (shown) {
        ads_.showSoundBtn();
    } else {
        ads_.hideSoundBtn();
    }
}

void GamePlaySceneCakeMaking::takeSnapshot() {
    // A second finger or a quick second tap: the picture asked for first is still to come.
    if (capturing_) return;
    capturing_ = true;
    // The last picture's flash and shrinking copy are over the kitchen still: not in this one.
    cake::clearPictureTaken(*this);
    ads_.disableSceneTouch();
    ads_.playEffect(table_.cameraSound, false);
    showControls(false);
    setScale(1);
    engine::textures().removeAll();
    // The completion comes at a later frame; the layer may be gone by then.
    engine::capture().request(table_.snapshot, [this, alive = std::weak_ptr<bool>(alive_)](
                                                   bool ok, const std::string& fullPath) {
        if (alive.lock()) onScreenShot(ok, fullPath);
    });
}

void GamePlaySceneCakeMaking::onScreenShot(bool succeeded, const std::string& path) {
    capturing_ = false;
    // Once home or next has switched the lock off for the next scene, it stays off, and the save
    // sound would play over that scene's start.
    if (!leaving_) ads_.enableSceneTouch();
    showControls(true);
    if (succeeded && !leaving_) {
        ads_.playEffect(table_.saveSound, false);
        // Seen as well as heard: a child, or a machine without sound, sees that it worked.
        cake::showPictureTaken(*this, path, capture_);
    }
    // In a browser the picture is also offered to the parent to keep (a download).
    if (succeeded) engine::offerDownload(path, "minimart-cake.png");
}
