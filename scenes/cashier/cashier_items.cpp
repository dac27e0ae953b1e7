#include "scenes/cashier/cashier_items.h"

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

std::string cust(int c) {
    return "cust" + std::to_string(c);
}
// Builds the names shared by the counter's animations and the loose copies: (2, 3, "Move") gives
// "cust2Btn3Move". The blink names written out in the step tables follow the same pattern.
std::string itemAnimation(int c, int k, const char* what) {
    return cust(c) + "Btn" + std::to_string(k) + what;
}
// Accepts null so that a node the layout lacks is skipped and the rest of the step still runs.
void showNode(Node* n, bool visible) {
    if (n) n->setVisible(visible);
}
void restart(ParticleSystem* ps) {
    if (ps) ps->resetSystem();
}

}  // namespace

std::unique_ptr<Scene> GamePlaySceneCashierItems::createScene() {
    return createSceneWith(cashierTable());
}

std::unique_ptr<Scene> GamePlaySceneCashierItems::createSceneWith(const CashierData& data) {
    return makeScene<GamePlaySceneCashierItems>(WithPhysics::no, data);
}

GamePlaySceneCashierItems::GamePlaySceneCashierItems(const CashierData& data) : data_(data) {}

GamePlaySceneCashierItems::~GamePlaySceneCashierItems() = default;

bool GamePlaySceneCashierItems::init() {
    if (!Layer::init()) return false;
    engine::textures().removeAll();
    scenesetup::ignoreAccelerometer(*this);
    // No keyboard listener: Back does nothing at the counter.
    scenesetup::listenToTouches(*this);
    pendingTouchBurst_ = ParticleSystem::fromFile(data_.touchBurst);
    effects_.load();

    for (int c = 1; c <= customers(); ++c) {
        enabled_[c - 1].fill(false);
        held_[c - 1].fill(std::nullopt);
        auto& index = keyIndex_[c - 1];
        index.clear();
        int keys = 0;
        for (const CashierStep& step : steps(c)) index.push_back(step.isItem() ? -1 : keys++);
        keyStep_[c - 1].assign(static_cast<std::size_t>(keys), false);
    }

    // Covers whatever might show above the design area on a screen that stretches further.
    auto black = std::make_unique<Sprite>("black.png");
    black->setAnchor({0, 0});
    black->setScale(9.8f, 10);
    black->placeAt({0, 640});
    addChild(std::move(black), 20);

    // The tree joins the layer when the scene becomes active.
    pendingRoot_ = loadLayout(data_.layout);
    root_ = pendingRoot_.get();
    timeline_ = scenesetup::runPaused(root_, data_.layout);
    calcOuter_ = rootChild("calculator");
    calcInner_ = calcOuter_ ? calcOuter_->childByName("calculator") : nullptr;
    calcTimeline_ = scenesetup::runPaused(calcOuter_, data_.tillLayout);

    for (int c = 1; c <= customers(); ++c) {
        Node* customer = rootChild("customer" + std::to_string(c));
        Node* trail = customer ? customer->childByName("trail") : nullptr;
        for (int k = 1; k <= kItems; ++k) {
            tray_[c - 1][k - 1] = trail ? trail->childByName("btn" + std::to_string(k)) : nullptr;
            loose_[c - 1][k - 1] = rootChild(itemAnimation(c, k, "Seperate"));
        }
        for (const CashierStep& step : steps(c)) {
            Node* key = !step.isItem() && calcInner_ ? calcInner_->childByName(step.key) : nullptr;
            Node* symbol =
                !step.symbol.empty() && customer ? customer->childByName(step.symbol) : nullptr;
            stepKeys_[c - 1].push_back(key);
            stepSymbols_[c - 1].push_back(symbol);
        }
    }
    priceSpot_ = rootChild("prizeDummy");
    Node* totals = rootChild("btn1TotalPrice");
    for (int c = 1; c <= kCustomers; ++c) {
        totals_[c - 1] = totals ? totals->childByName(cust(c) + "TotalBill") : nullptr;
    }
    Node* count = rootChild("btn1TotalItems");
    itemCount_ = count ? count->childByName("totalItems") : nullptr;
    bill_ = rootChild("bill");
    for (int c = 1; c <= kCustomers; ++c) {
        receipts_[c - 1] = bill_ ? bill_->childByName(std::to_string(c)) : nullptr;
    }
    endPanel_ = rootChild("gameDoneBg");
    endHome_ = endPanel_ ? endPanel_->childByName("gameDoneHome") : nullptr;
    replay_ = endPanel_ ? endPanel_->childByName("replay") : nullptr;
    return true;
}

Node* GamePlaySceneCashierItems::rootChild(const std::string& name) const {
    return root_ ? root_->childByName(name) : nullptr;
}

void GamePlaySceneCashierItems::onEnter() {
    if (pendingRoot_) addChild(std::move(pendingRoot_), 1);
    ads_.loadInterAd(this, nullptr);
    Root::get()->hideAds(1);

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

    addEffects();
    Layer::onEnter();
}

void GamePlaySceneCashierItems::addEffects() {
    if (pendingTouchBurst_) {
        pendingTouchBurst_->placeAt({480, 320});
        touchBurst_ = addChild(std::move(pendingTouchBurst_), 6);
    }
    effects_.addTo(*this);
    endBurst_ = effects_.find(data_.endBurst);
    payBurst_ = effects_.find(data_.payBurst);
}

void GamePlaySceneCashierItems::onReady() {
    Layer::onReady();
    ads_.playEffect(data_.startVoice, false);
    const Seconds step = data_.entryStep;
    run(sequence(delay(step), call([this] { play("cashierIn", false); }), delay(step),
                 call([this] { play("customer1In", false); }), delay(step), call([this] {
                     if (customers() == 0) return;
                     play(itemAnimation(1, 1, "Blink"), true);
                     enabled_[0][0] = true;
                 })));
}

// Drives the counter's timeline only; the till's highlights are played on calcTimeline_ directly.
void GamePlaySceneCashierItems::play(const std::string& animation, bool loop) {
    if (timeline_) timeline_->play(animation, loop);
}

// An item's flag is found by its item number, a key's through keyIndex_. For (1, 5), the "4" key,
// the index is 2, so the answer is keyStep_[0][2].
bool GamePlaySceneCashierItems::isLive(int c, int s) const {
    const CashierStep& step = steps(c)[static_cast<std::size_t>(s - 1)];
    if (step.isItem()) return enabled_[c - 1][step.item - 1];
    return keyStep_[c - 1][static_cast<std::size_t>(keyIndex_[c - 1][s - 1])];
}

Node* GamePlaySceneCashierItems::pressShows(int c, int s) const {
    const CashierStep& step = steps(c)[static_cast<std::size_t>(s - 1)];
    if (step.isItem()) return nullptr;
    // Asked before the symbols, because the total's row has no symbol and its entry there is null.
    if (step.isTotal()) return totals_[static_cast<std::size_t>(c - 1)];
    return stepSymbols_[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(s - 1)];
}

// Writes the same flag that isLive() reads. The step must exist: callers that pass s + 1 rely on s
// not being the total, the last row.
void GamePlaySceneCashierItems::setFlag(int c, int s, bool up) {
    const CashierStep& step = steps(c)[static_cast<std::size_t>(s - 1)];
    if (step.isItem()) {
        enabled_[c - 1][step.item - 1] = up;
    } else {
        keyStep_[c - 1][static_cast<std::size_t>(keyIndex_[c - 1][s - 1])] = up;
    }
}

// ---- touches ----

bool GamePlaySceneCashierItems::onTouchBegan(const Touch& touch) {
    // The shared touch lock is only reported here, never obeyed.
    log(" __ %d  __ e = %d", engine::store().getBool(keys::touchState, true) ? 1 : 0, 0);
    const Vec2 p = toNodeSpace(touch.location);
    const Vec2 w = touch.location;
    if (touchBurst_) {
        touchBurst_->setPosition(p);
        touchBurst_->resetSystem();
    }
    ads_.playEffect(data_.tapSound, false);
    if (home_ && home_->boundingBox().contains(p) && leave(kHomeScene)) return false;

    // Every target whose flag is up and which the finger is on, in table order; one hit does not
    // end the pass.
    const Vec2 onTill = calcInner_ ? calcInner_->toNodeSpace(w) : Vec2{};
    for (int c = 1; c <= customers(); ++c) {
        const auto& table = steps(c);
        for (int s = 1; s <= static_cast<int>(table.size()); ++s) {
            if (!isLive(c, s)) continue;
            const CashierStep& step = table[static_cast<std::size_t>(s - 1)];
            if (step.isItem()) {
                // The loose copy's box, hidden or not, is where the item answers.
                Node* copy = loose_[c - 1][step.item - 1];
                if (copy && copy->boundingBox().contains(p)) pickUp(c, step.item, touch.id);
                continue;
            }
            Node* key = stepKeys_[c - 1][static_cast<std::size_t>(s - 1)];
            if (!key || !key->boundingBox().contains(onTill)) continue;
            if (step.isTotal()) {
                pressTotal(c);
            } else {
                pressKey(c, s);
            }
        }
    }

    // The end panel's buttons answer wherever the panel is; it waits above the screen until the
    // last customer has gone.
    if (endPanel_) {
        const Vec2 onPanel = endPanel_->toNodeSpace(w);
        if (endHome_ && endHome_->boundingBox().contains(onPanel) && leave(kHomeScene)) {
            return false;
        }
        if (replay_ && replay_->boundingBox().contains(onPanel) && leave(kReplayScene)) {
            return false;
        }
    }
    // Claimed even when nothing was hit, so that the moves and the end come here.
    return true;
}

void GamePlaySceneCashierItems::onTouchMoved(const Touch& touch) {
    const Vec2 p = toNodeSpace(touch.location);
    for (int c = 1; c <= customers(); ++c) {
        const auto& table = steps(c);
        for (int k = 1; k <= kItems; ++k) {
            Node* copy = loose_[c - 1][k - 1];
            if (held_[c - 1][k - 1] != touch.id || !copy) continue;
            copy->placeAt(p);  // the anchor follows the finger
            // Arrived on the first move that brings it onto the price spot, whatever the finger
            // does next.
            if (priceSpot_ && copy->boundingBox().intersects(priceSpot_->boundingBox())) {
                for (int s = 1; s <= static_cast<int>(table.size()); ++s) {
                    if (table[static_cast<std::size_t>(s - 1)].item == k) arrive(c, k, s);
                }
            }
        }
    }
}

void GamePlaySceneCashierItems::onTouchEnded(const Touch& touch) {
    for (int c = 1; c <= customers(); ++c) {
        for (int k = 1; k <= kItems; ++k) {
            if (held_[c - 1][k - 1] == touch.id) letGo(c, k);
        }
    }
}

// ---- the steps ----

void GamePlaySceneCashierItems::pickUp(int c, int k, int finger) {
    if (held_[c - 1][k - 1]) return;  // another finger has it
    showNode(tray_[c - 1][k - 1], false);
    showNode(loose_[c - 1][k - 1], true);
    if (timeline_) timeline_->gotoFrameAndPause(item(c, k).pauseFrame);  // ends its blink
    showNode(hand_, true);
    held_[c - 1][k - 1] = finger;
}

void GamePlaySceneCashierItems::arrive(int c, int k, int s) {
    held_[c - 1][k - 1].reset();
    enabled_[c - 1][k - 1] = false;
    showNode(tray_[c - 1][k - 1], true);
    showNode(loose_[c - 1][k - 1], false);
    if (Node* copy = loose_[c - 1][k - 1]) {
        // A glide back from an earlier let-go is over: the item is at the counter now.
        copy->stopActions();
        // The hidden copy is where a touch finds the item. Should the item be live again (a step
        // that raises it at once and once more a second later), it blinks in the tray, and that
        // is where the child taps it.
        copy->setPosition(item(c, k).start);
    }
    showNode(hand_, false);
    play(itemAnimation(c, k, "Move"), false);
    const int sound = item(c, k).arrivalSound;
    run(sequence(delay(1.0), call([this, sound] {
                     ads_.playEffect(
                         "sounds/accessory-sound/drag-items (" + std::to_string(sound) + ").mp3",
                         false);
                 }),
                 delay(1.0), call([this, c, s] { raiseNext(c, s); })));
}

void GamePlaySceneCashierItems::letGo(int c, int k) {
    held_[c - 1][k - 1].reset();
    Node* copy = loose_[c - 1][k - 1];
    if (!copy) return;
    // A glide from an earlier let-go gives way to this one, which ends in the tray itself.
    copy->stopActions();
    // Runs on the copy, not the layer. Taken again on the way, the copy is the finger's: the glide
    // no longer moves it and its end leaves it in the hand; one that arrived on the way stays at
    // the counter.
    copy->run(sequence(
        std::make_unique<GlideHome>(0.5, item(c, k).start,
                                    [this, c, k] { return held_[c - 1][k - 1].has_value(); }),
        delay(0.2), call([this, c, k] {
            if (held_[c - 1][k - 1] || !enabled_[c - 1][k - 1]) return;
            showNode(tray_[c - 1][k - 1], true);
            showNode(loose_[c - 1][k - 1], false);
            play(itemAnimation(c, k, "Blink"), true);
        })));
}

void GamePlaySceneCashierItems::pressKey(int c, int s) {
    const CashierStep& step = steps(c)[static_cast<std::size_t>(s - 1)];
    Node* symbol = stepSymbols_[c - 1][static_cast<std::size_t>(s - 1)];
    const bool atOnce = step.raisedAtOnce;
    // Lowered as the press is taken, not with the press action a frame later: a second finger on
    // the key meanwhile gets only the touch feedback, not the step once more.
    setFlag(c, s, false);
    run(sequence(call([this, symbol, c, s, atOnce] {
                     showNode(symbol, true);
                     if (atOnce) setFlag(c, s + 1, true);
                     if (calcTimeline_) calcTimeline_->gotoFrameAndPause(0);  // highlight off
                 }),
                 delay(1.0), call([this, c, s] { raiseNext(c, s); })));
}

void GamePlaySceneCashierItems::raiseNext(int c, int s) {
    const auto& table = steps(c);
    const CashierStep& step = table[static_cast<std::size_t>(s - 1)];
    const CashierStep& next = table[static_cast<std::size_t>(s)];
    // Item blinks are the counter's animations, key highlights the till's.
    if (next.isItem()) {
        play(step.started, true);
    } else if (calcTimeline_) {
        calcTimeline_->play(step.started, true);
    }
    setFlag(c, s + 1, true);
    if (next.isTotal()) ads_.playEffect(data_.paymentVoice, false);
}

void GamePlaySceneCashierItems::pressTotal(int c) {
    const int i = c - 1;
    const bool last = c == customers();
    // Lowered at once, as for every key: a second finger does not show the bill twice.
    setFlag(c, static_cast<int>(steps(c).size()), false);
    auto finish = sequence(call([this, i] {
                               showNode(totals_[i], true);
                               showNode(itemCount_, true);
                               showNode(bill_, true);
                               showNode(receipts_[i], true);
                               if (calcTimeline_) calcTimeline_->gotoFrameAndPause(0);
                           }),
                           delay(4.0), call([this, i, last] {
                               ads_.playEffect(data_.paidVoice, false);
                               restart(payBurst_);
                               showNode(totals_[i], false);
                               showNode(itemCount_, false);
                               // The last bill's paper stays on the counter under the end panel.
                               if (!last) showNode(bill_, false);
                               showNode(receipts_[i], false);
                           }),
                           delay(1.0), call([this, i, c, last] {
                               if (last) {
                                   play("customer3Out", false);
                                   showNode(endPanel_, true);
                                   ads_.playEffect(data_.fanfare, false);
                                   return;
                               }
                               play("customer" + std::to_string(c + 1) + "In", false);
                               keyStep_[i].assign(keyStep_[i].size(), false);
                           }),
                           delay(data_.customerComes), call([this, c, last] {
                               if (last) return;
                               play(itemAnimation(c + 1, 1, "Blink"), true);
                               enabled_[c][0] = true;
                           }));
    run(std::move(finish));
    if (last) {
        run(sequence(call([this] {
            restart(payBurst_);
            restart(endBurst_);
        })));
    }
}

bool GamePlaySceneCashierItems::leave(std::string_view target) {
    // The pending steps of the script never run; a button with nowhere to go leaves the counter
    // as it was.
    return leaveScene(*this, {.to = target, .stopActions = true});
}
