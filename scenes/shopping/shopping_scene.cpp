#include "scenes/shopping/shopping_scene.h"

#include <functional>

#include "common/glide_home.h"
#include "common/keys.h"
#include "common/scene_names.h"
#include "common/scene_setup.h"
#include "common/scene_switch.h"
#include "engine/content/layout.h"
#include "engine/content/particle_system.h"
#include "engine/content/timeline.h"
#include "engine/core/log.h"
#include "engine/graph/actions.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/render/texture.h"
#include "engine/system/engine.h"
#include "promotion/root.h"

using namespace engine;

namespace {

constexpr const char* kTap = "sounds/selection.mp3";

// The touch burst runs from the start; the stage's effects wait stopped.
constexpr const char* kTouchBurst = "particles/new/ExStar1.plist";
constexpr const char* kCompletionBurst = "particles/explosion.plist";
constexpr const char* kDropBurst = "particles/explosion_1.plist";

std::string dropSound(int n) {
    return "sounds/accessory-sound/drag-items (" + std::to_string(n) + ").mp3";
}

}  // namespace

ShoppingScene::ShoppingScene(const ShoppingData& data) : data_(data) {}

ShoppingScene::~ShoppingScene() = default;

bool ShoppingScene::init() {
    if (!Layer::init()) return false;
    engine::textures().removeAll();
    scenesetup::ignoreAccelerometer(*this);
    scenesetup::listenToTouches(*this);
    pendingTouchBurst_ = ParticleSystem::fromFile(kTouchBurst);
    effects_.load();

    items_.assign(data_.items.size(), ItemState{});

    // Covers whatever might show above the design area on a screen that stretches further.
    auto black = std::make_unique<Sprite>("black.png");
    black->setAnchor({0, 0});
    black->setScale(9.8f, 10);
    black->placeAt({0, 640});
    addChild(std::move(black), 20);

    pendingRoot_ = loadLayout(data_.layout);
    root_ = pendingRoot_.get();
    timeline_ = scenesetup::runPaused(root_, data_.layout);

    cart_ = rootChild("intersectDummy");
    for (const auto& [name, z] : data_.zAtStart) {
        if (Node* node = rootChild(name.c_str())) node->setLocalZOrder(z);
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        items_[i].node = rootChild(("btn" + std::to_string(i + 1)).c_str());
        const std::string& cover = data_.items[i].cover;
        if (!cover.empty()) items_[i].cover = rootChild(cover.c_str());
    }
    return true;
}

Node* ShoppingScene::rootChild(const char* name) const {
    return root_ ? root_->childByName(name) : nullptr;
}

void ShoppingScene::onEnter() {
    ads_.loadInterAd(this, nullptr);
    Root::get()->hideAds(1);
    if (pendingRoot_) addChild(std::move(pendingRoot_), 1);

    auto home = std::make_unique<Sprite>("home.png");
    home->setName("home");
    home->placeAt(data_.home);
    home_ = addChild(std::move(home), 1);
    ads_.addSoundButton(data_.sound, this);

    auto hand = std::make_unique<Sprite>("hand-XS.png");
    hand->setName("hand");
    hand->placeAt(data_.hand);
    hand->setRotation(-30);
    hand_ = addChild(std::move(hand), 5);
    ads_.shakeNode(hand_, 1, -10, 0.4);
    hand_->setVisible(false);

    auto next = std::make_unique<Sprite>("next.png");
    next->setName("next");
    next->placeAt(data_.next);
    next_ = addChild(std::move(next), 1);

    addEffects();
    Layer::onEnter();
}

void ShoppingScene::addEffects() {
    if (pendingTouchBurst_) {
        pendingTouchBurst_->placeAt({480, 320});
        touchBurst_ = addChild(std::move(pendingTouchBurst_), 6);
    }
    effects_.addTo(*this);
    completionBurst_ = effects_.find(kCompletionBurst);
    dropBurst_ = effects_.find(kDropBurst);
}

void ShoppingScene::onReady() {
    Layer::onReady();
    ads_.playEffect(data_.startVoice, false);
    run(sequence(delay(1.0), call([this] { play("characterIn", false); }), delay(1.0),
                 call([this] { startTurn(1); })));
}

void ShoppingScene::play(const std::string& animation, bool loop) {
    if (timeline_) timeline_->play(animation, loop);
}

void ShoppingScene::startTurn(int k) {
    if (k < 1 || k > itemCount()) return;
    play("btn" + std::to_string(k) + "Blink", true);
    items_[k - 1].enabled = true;
}

void ShoppingScene::restartDropBurst() {
    if (dropBurst_) dropBurst_->resetSystem();
}

bool ShoppingScene::onTouchBegan(const Touch& touch) {
    log(" __ %d  __ e = %d", engine::store().getBool(keys::touchState, true) ? 1 : 0, 0);
    const Vec2 p = toNodeSpace(touch.location);
    if (touchBurst_) {
        touchBurst_->setPosition(p);
        touchBurst_->resetSystem();
    }
    ads_.playEffect(kTap, false);
    touchPopup(p);
    if (home_ && home_->boundingBox().contains(p)) {
        leave(scenename::boards);
        return false;
    }
    if (next_ && next_->boundingBox().contains(p)) {
        leave(data_.nextTarget);
        return false;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        ItemState& state = items_[i];
        if (!state.enabled || state.finger || !state.node ||
            !state.node->boundingBox().contains(p)) {
            continue;
        }
        const ShoppingItem& item = data_.items[i];
        ads_.playEffect(item.voice, false);
        if (timeline_) timeline_->gotoFrameAndPause(item.pauseFrame);
        if (hand_) hand_->setVisible(true);
        state.finger = touch.id;
    }
    // Claimed even when nothing was hit, so that the moves and the end come here.
    return true;
}

void ShoppingScene::onTouchMoved(const Touch& touch) {
    const Vec2 p = toNodeSpace(touch.location);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        ItemState& state = items_[i];
        if (state.finger != touch.id || !state.node) continue;
        const int k = static_cast<int>(i) + 1;
        state.node->placeAt(p);  // the anchor follows the finger
        dragRule(k);
        // Dropped on the first move that brings it onto the cart, whatever the finger does next.
        if (cart_ && state.node->boundingBox().intersects(cart_->boundingBox())) {
            state.finger.reset();
            state.enabled = false;
            state.node->stopActions();  // a glide home from an earlier let-go is over
            dropChain(k);
        }
    }
}

void ShoppingScene::dragRule(int k) {
    const ItemState& state = items_[k - 1];
    if (data_.items[k - 1].raise) state.node->setLocalZOrder(1);
    if (state.cover) state.cover->setLocalZOrder(2);
}

void ShoppingScene::onTouchEnded(const Touch& touch) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        ItemState& state = items_[i];
        if (state.finger != touch.id || !state.node) continue;
        state.finger.reset();
        const std::string blink = "btn" + std::to_string(i + 1) + "Blink";
        // A glide from an earlier let-go gives way to this one, which restarts the blink itself.
        state.node->stopActions();
        // Runs on the item, not the scene: a glide under way goes on even while the scene is left.
        // Its end restarts the blink only for an item still in play: one dropped on the way is in
        // the cart, and its blink would show it back on the shelf.
        state.node->run(sequence(
            std::make_unique<GlideHome>(0.5, data_.items[i].start,
                                        [this, i] { return items_[i].finger.has_value(); }),
            delay(0.2), call([this, i, blink] {
                if (items_[i].enabled) play(blink, true);
            })));
    }
}

void ShoppingScene::dropChain(int k) {
    const ShoppingItem& item = data_.items[k - 1];
    const bool last = k == itemCount();
    if (hand_) hand_->setVisible(false);
    play("btn" + std::to_string(k) + "Move", false);
    run(sequence(delay(data_.dropSoundAfter), call([this, k, last] {
                     ads_.playEffect(dropSound(data_.items[k - 1].dropSound), false);
                     if (last && data_.lastDropBurst == LastDropBurst::withDropSound) {
                         restartDropBurst();
                     }
                 }),
                 delay(item.secondPause), call([this, k, last] {
                     if (last) {
                         completion();
                     } else {
                         afterSteps(k);
                     }
                 })));
}

void ShoppingScene::afterSteps(int k) {
    const ShoppingItem& item = data_.items[k - 1];
    restartDropBurst();
    // The girl turns round; the next item's blink, started in this same step, cuts the flip on
    // the one timeline.
    if (item.flipAfter) play("characterFlip", false);
    if (item.handAfter && hand_) hand_->setPosition(*item.handAfter);
    if (item.cartAfter && cart_) cart_->setPosition(*item.cartAfter);
    if (item.popupAfter) {
        openPopup(k + 1);
    } else {
        startTurn(k + 1);
    }
}

void ShoppingScene::completion() {
    if (data_.lastDropBurst == LastDropBurst::atCompletion) restartDropBurst();
    if (!data_.completionLoop.empty()) play(data_.completionLoop, true);
    if (next_) ads_.shakeNode(next_, -10, 1, 0.4);
    if (completionBurst_) completionBurst_->resetSystem();
}

void ShoppingScene::leave(std::string_view target) {
    // Pending drop-chain steps never run; a button with nowhere to go leaves the shop as it was.
    leaveScene(*this, {.to = target, .stopActions = true});
}
