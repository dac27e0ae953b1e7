// ShoppingScene: what the three shopping activities share. Items on the shelves blink one after
// another and are dragged, in a fixed order, into the cart; each drop runs a timed chain (move
// animation, drop sound, burst, the next item's turn); after the last item the next button wiggles.
// Home and next work at any moment. Each activity is a subclass that brings its data table and its
// few steps of its own through the hooks below. Nothing is stored. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/graph/scene.h"
#include "promotion/load_ad.h"

namespace engine {
class ParticleSystem;
class Sprite;
class Timeline;
struct Touch;
}  // namespace engine

// One item on the shelves.
struct ShoppingItem {
    engine::Vec2 start;     // where it goes back to when let go outside the cart
    const char* voice;      // played when it is picked up
    int pauseFrame;         // the layout's frame shown, paused, while it is held
    int dropSound;          // n of "sounds/accessory-sound/drag-items (n).mp3"
    float secondPause = 1;  // seconds between the drop sound and the chain's last step
};

// What one activity is made of.
struct ShoppingData {
    const char* layout;                    // layout file: node tree and timeline
    const char* startVoice;                // played when the entry transition has finished
    engine::Vec2 home, sound, next, hand;  // button and hint hand positions
    const char* nextTarget;                // layer class of the scene the next button opens
    // The drop burst also plays with the last item's drop sound.
    bool burstWithLastDropSound = true;
    std::vector<ShoppingItem> items;
};

class ShoppingScene : public engine::Layer {
public:
    explicit ShoppingScene(const ShoppingData& data);
    ~ShoppingScene() override;

    bool init() override;
    void onEnter() override;
    void onReady() override;

    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);

    // For tests and tools.
    int itemCount() const { return static_cast<int>(items_.size()); }
    engine::Node* item(int k) const { return items_[k - 1]; }  // k from 1
    bool isEnabled(int k) const { return enabled_[k - 1]; }
    bool isHeld(int k) const { return held_[k - 1]; }
    engine::Node* cartTarget() const { return cart_; }
    engine::Node* layoutRoot() const { return root_; }
    engine::Sprite* hand() const { return hand_; }
    engine::Sprite* nextButton() const { return next_; }
    engine::Sprite* homeButton() const { return home_; }
    engine::Timeline* timeline() const { return timeline_; }
    const ShoppingData& data() const { return data_; }
    loadAd& ads() { return ads_; }

protected:
    // ---- the hooks of the activities ----
    // Nodes looked up right after "intersectDummy", before the items.
    virtual void findNodesBeforeItems() {}
    // Nodes looked up after the items.
    virtual void findNodesAfterItems() {}
    // Applied at every move of held item k, after its position is set.
    virtual void dragRule(int /*k*/) {}
    // The rating pop-up's buttons, tested after the touch burst and sound, before home and next.
    virtual void touchPopup(engine::Vec2 /*p*/) {}
    // Extra steps of item k's last chain step, after the drop burst. Returns false when they take
    // the place of the next item's turn.
    virtual bool extraSteps(int /*k*/) { return true; }
    // The last step of the last item's chain.
    virtual void completion();

    // ---- for the activities' own steps ----
    void startTurn(int k);  // item k blinks and may be picked up
    void play(const std::string& animation, bool loop);
    void restartDropBurst();
    engine::Node* rootChild(const char* name) const;
    // Leaves for the scene whose layer class is `target` (nothing to switch to if it is unknown).
    void leave(const std::string& target);

private:
    void addEffects();
    void dropChain(int k);

    const ShoppingData& data_;
    loadAd ads_;
    std::unique_ptr<engine::Node> pendingRoot_;
    engine::Node* root_ = nullptr;
    engine::Timeline* timeline_ = nullptr;
    engine::Node* cart_ = nullptr;
    std::vector<engine::Node*> items_;
    std::vector<bool> enabled_, held_;
    engine::Sprite* home_ = nullptr;
    engine::Sprite* next_ = nullptr;
    engine::Sprite* hand_ = nullptr;
    std::vector<std::unique_ptr<engine::ParticleSystem>> pendingEffects_;
    engine::ParticleSystem* touchBurst_ = nullptr;
    engine::ParticleSystem* completionBurst_ = nullptr;
    engine::ParticleSystem* dropBurst_ = nullptr;
};
