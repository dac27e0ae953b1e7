// GamePlaySceneVegnFruitsShopping: 16 fruits and vegetables into the cart. Items 6 and 10 sit in
// crates whose fronts stay in front of them while dragged; after the 8th item a rating pop-up asks
// for a rating; after the 10th the girl turns around and the cart stands somewhere else. The next
// button opens cake decorating. Its table is scenes/shopping/shops/fruitveg.json; the code here is
// the rating pop-up's. Built with createScene(). Main thread only.
#pragma once

#include "common/scene_names.h"
#include "scenes/shopping/shopping_scene.h"

class GamePlaySceneVegnFruitsShopping : public ShoppingScene {
public:
    static std::unique_ptr<engine::Scene> createScene();
    GamePlaySceneVegnFruitsShopping();
    // The scene's name in the registry, the trace and scripts.
    static constexpr std::string_view kClassName = scenename::fruitVeg;
    std::string_view className() const override { return kClassName; }

    bool init() override;

    engine::Node* ratePopup() const { return rateus_; }
    bool laterArmed() const { return laterArmed_; }
    bool rateArmed() const { return rateArmed_; }

protected:
    void touchPopup(engine::Vec2 p) override;
    void openPopup(int nextTurn) override;

private:
    void closePopup();

    engine::Node* rateus_ = nullptr;
    engine::Node* later_ = nullptr;
    engine::Node* rateButton_ = nullptr;
    bool laterArmed_ = false;
    bool rateArmed_ = false;
    int nextTurn_ = 0;  // the turn the pop-up holds back
};
