// GamePlaySceneCashierItems: the cashier counter. Three customers come to the counter in turn;
// for each the player drags the customer's four items, one at a time, from the tray onto the price
// spot and types each price on the till, joining them with the plus key, then presses the total
// key: the bill is shown and paid and the next customer comes. After the third an end panel offers
// home (the board selection) and replay (the title screen).
//
//   ads_.runScene(GamePlaySceneCashierItems::createScene());
//
// The activity is a fixed, guided script without wrong answers, written as data in the cashier
// table (cashier_table.h): per customer her items and a step table (items to drag and keys to
// press, in order). Every target has a flag of its own (the items' enabled flags, one flag per key
// step); the timed steps raise and lower them one by one and a touch tests every target whose flag
// is up, in table order. There is no step counter. The symbols on the till's display, the bills
// and the totals are layout nodes shown one after the other: nothing is added up. The home button
// works at any moment; the Back key does nothing here. Nothing is stored. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/scene_names.h"
#include "common/stage_effects.h"
#include "engine/core/geometry.h"
#include "engine/graph/scene.h"
#include "promotion/load_ad.h"
#include "scenes/cashier/cashier_table.h"

namespace engine {
class ParticleSystem;
class Sprite;
class Timeline;
struct Touch;
}  // namespace engine

class GamePlaySceneCashierItems : public engine::Layer {
public:
    static constexpr int kCustomers = CashierData::kCustomers;
    static constexpr int kItems = CashierCustomer::kItems;  // per customer
    // The scene's name in the registry, the trace and scripts.
    static constexpr std::string_view kClassName = scenename::cashier;
    // Where the home button and the end panel's home button lead, and where replay leads.
    static constexpr std::string_view kHomeScene = scenename::boards;
    static constexpr std::string_view kReplayScene = scenename::mainMenu;

    // A plain scene holding one new layer; null if its set-up fails. The layer plays the
    // compiled-in table, or `data` (which must outlive it).
    static std::unique_ptr<engine::Scene> createScene();
    static std::unique_ptr<engine::Scene> createSceneWith(const CashierData& data);
    // A table that did not read leaves a counter without customers: its buttons and its touch
    // feedback only (the game does not offer it, see registerScenes).
    explicit GamePlaySceneCashierItems(const CashierData& data = cashierTable());
    ~GamePlaySceneCashierItems() override;
    std::string_view className() const override { return kClassName; }

    // The tables the script is made of: steps(c) for customer c (1 to customers()), item(c, k)
    // for item k. No customers when the table did not read.
    int customers() const { return static_cast<int>(data_.customers.size()); }
    const std::vector<CashierStep>& steps(int c) const { return data_.customers[c - 1].steps; }
    const CashierItem& item(int c, int k) const { return data_.customers[c - 1].items[k - 1]; }

    bool init() override;
    void onEnter() override;
    void onReady() override;

    // False only when the touch left the scene.
    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    // Cancelled does the same.
    void onTouchEnded(const engine::Touch& touch);

    // ---- for tests and tools ----
    bool isEnabled(int c, int k) const { return enabled_[c - 1][k - 1]; }
    bool isHeld(int c, int k) const { return held_[c - 1][k - 1].has_value(); }
    // The flag of step `s` (from 1) of customer c's table: an item's enabled flag or a key step's.
    bool isLive(int c, int s) const;
    // What a press of step s of customer c shows: its symbol on the till's display, or for the
    // total key the customer's total; null for an item step.
    engine::Node* pressShows(int c, int s) const;
    engine::Node* layoutRoot() const { return root_; }
    engine::Timeline* timeline() const { return timeline_; }
    engine::Timeline* calculatorTimeline() const { return calcTimeline_; }
    engine::Sprite* hand() const { return hand_; }
    engine::Sprite* homeButton() const { return home_; }
    loadAd& ads() { return ads_; }

private:
    engine::Node* rootChild(const std::string& name) const;
    void addEffects();
    void play(const std::string& animation, bool loop);
    void setFlag(int c, int s, bool up);
    // The touch actions of the steps.
    void pickUp(int c, int k, int finger);
    void pressKey(int c, int s);
    void pressTotal(int c);
    void arrive(int c, int k, int s);
    void letGo(int c, int k);
    // Step s of customer c is done: its `started` animation plays and the next target is raised.
    void raiseNext(int c, int s);
    // Leaves for the scene whose layer class is `target`. False, with nothing done, when there is
    // no such scene yet: the counter then goes on as it was.
    bool leave(std::string_view target);

    const CashierData& data_;
    loadAd ads_;
    std::unique_ptr<engine::Node> pendingRoot_;
    engine::Node* root_ = nullptr;
    engine::Timeline* timeline_ = nullptr;
    engine::Node* calcOuter_ = nullptr;
    engine::Node* calcInner_ = nullptr;
    engine::Timeline* calcTimeline_ = nullptr;
    std::array<std::array<engine::Node*, kItems>, kCustomers> tray_{};
    std::array<std::array<engine::Node*, kItems>, kCustomers> loose_{};
    engine::Node* priceSpot_ = nullptr;
    // Per customer and step: the key a key step presses and the symbol it shows (null otherwise).
    std::array<std::vector<engine::Node*>, kCustomers> stepKeys_{};
    std::array<std::vector<engine::Node*>, kCustomers> stepSymbols_{};
    std::array<engine::Node*, kCustomers> totals_{};
    engine::Node* itemCount_ = nullptr;
    engine::Node* bill_ = nullptr;
    std::array<engine::Node*, kCustomers> receipts_{};
    engine::Node* endPanel_ = nullptr;
    engine::Node* endHome_ = nullptr;
    engine::Node* replay_ = nullptr;
    engine::Sprite* home_ = nullptr;
    engine::Sprite* hand_ = nullptr;
    std::unique_ptr<engine::ParticleSystem> pendingTouchBurst_;
    StageEffects effects_;
    engine::ParticleSystem* touchBurst_ = nullptr;
    engine::ParticleSystem* endBurst_ = nullptr;
    engine::ParticleSystem* payBurst_ = nullptr;
    // The script's flags, all independent: items that may be picked up, items a finger holds, and
    // one flag per key step (a key pressed twice for one customer has one per occurrence). A held
    // item keeps the id of the finger that took it: only that finger's moves carry it and only
    // its lift lets it go, so a tap on the till with the other hand leaves it in the first.
    std::array<std::array<bool, kItems>, kCustomers> enabled_{};
    std::array<std::array<std::optional<int>, kItems>, kCustomers> held_{};
    std::array<std::vector<bool>, kCustomers> keyStep_{};
    // Per customer and step: the index of a key step's flag in keyStep_.
    std::array<std::vector<int>, kCustomers> keyIndex_{};
};
