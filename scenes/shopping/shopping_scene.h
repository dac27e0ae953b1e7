// ShoppingScene: the behaviour of the three shopping activities, written once over a shop's table
// (shop_table.h). Items on the shelves blink one after another and are dragged, in a fixed order,
// into the cart; each drop runs a timed chain (move animation, drop sound, burst, the item's own
// steps from its row of the table, the next item's turn); after the last item the next button
// wiggles. Home and next work at any moment. An activity is a subclass that hands over its table;
// only a pop-up (fruit and vegetables' rating pop-up) needs code of its own, through the two hooks
// below. Nothing is stored. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/stage_effects.h"
#include "engine/core/geometry.h"
#include "engine/graph/scene.h"
#include "promotion/load_ad.h"
#include "scenes/shopping/shop_table.h"

namespace engine {
class ParticleSystem;
class Sprite;
class Timeline;
struct Touch;
}  // namespace engine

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
    engine::Node* item(int k) const { return items_[k - 1].node; }  // k from 1
    bool isEnabled(int k) const { return items_[k - 1].enabled; }
    bool isHeld(int k) const { return items_[k - 1].finger.has_value(); }
    engine::Node* cartTarget() const { return cart_; }
    engine::Node* layoutRoot() const { return root_; }
    engine::Sprite* hand() const { return hand_; }
    engine::Sprite* nextButton() const { return next_; }
    engine::Sprite* homeButton() const { return home_; }
    engine::Timeline* timeline() const { return timeline_; }
    const ShoppingData& data() const { return data_; }
    loadAd& ads() { return ads_; }

protected:
    // ---- the hooks of a shop with a pop-up ----
    // Tests the pop-up's buttons; runs after the touch burst and sound, before home and next.
    virtual void touchPopup(engine::Vec2 /*p*/) {}
    // The last step of a chain whose item has "popupAfter": opens the pop-up, which calls
    // startTurn(nextTurn) once it is done. Without a pop-up the next turn comes at once.
    virtual void openPopup(int nextTurn) { startTurn(nextTurn); }

    // ---- for the pop-up's own steps ----
    void startTurn(int k);  // item k blinks and may be picked up; nothing past the last item
    engine::Node* rootChild(const char* name) const;

private:
    // One item's state in play.
    struct ItemState {
        engine::Node* node = nullptr;   // "btnk" of the layout
        engine::Node* cover = nullptr;  // its row's cover, if any
        bool enabled = false;           // it is its turn: it may be picked up
        // The finger that drags it, none while it lies on the shelf. Only that finger's moves
        // carry it and only its lift lets it go: a second hand or a resting palm leaves it be.
        std::optional<int> finger;
    };

    void addEffects();
    void play(const std::string& animation, bool loop);
    void restartDropBurst();
    void dragRule(int k);
    void dropChain(int k);
    void afterSteps(int k);
    void completion();
    // Leaves for the scene whose layer class is `target`; an unregistered target is logged and
    // nothing else happens, so the scene goes on working.
    void leave(std::string_view target);

    const ShoppingData& data_;
    loadAd ads_;
    std::unique_ptr<engine::Node> pendingRoot_;
    engine::Node* root_ = nullptr;
    engine::Timeline* timeline_ = nullptr;
    engine::Node* cart_ = nullptr;
    std::vector<ItemState> items_;
    engine::Sprite* home_ = nullptr;
    engine::Sprite* next_ = nullptr;
    engine::Sprite* hand_ = nullptr;
    std::unique_ptr<engine::ParticleSystem> pendingTouchBurst_;
    StageEffects effects_;
    engine::ParticleSystem* touchBurst_ = nullptr;
    engine::ParticleSystem* completionBurst_ = nullptr;
    engine::ParticleSystem* dropBurst_ = nullptr;
};
