#include "common/parental_gate.h"

#include "common/keys.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/graph/actions.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/platform/url_opener.h"
#include "engine/system/engine.h"

using namespace engine;

namespace {

constexpr const char* kTap = "sounds/selection.mp3";
constexpr Vec2 kCentre{480, 320};
// Where the three spelled-out numbers stand, and the pad's two rows of five keys (1 to 5, then 6
// to 9 and 0), on the 620 x 460 card centred on the screen.
constexpr float kWordsY = 365, kWordsX[] = {308, 480, 652};
constexpr float kKeyRowsY[] = {265, 170};
constexpr float kKeyFirstX = 280, kKeyStep = 100;
constexpr Vec2 kClose{765, 525};

Sprite* addSprite(Node& parent, const std::string& file, const std::string& name, Vec2 at) {
    auto sprite = std::make_unique<Sprite>(file);
    sprite->setName(name);
    sprite->placeAt(at);
    // Global z goes node by node: each part of the card is drawn in front of everything.
    sprite->setGlobalZOrder(ParentalGate::kGlobalZ);
    return parent.addChild(std::move(sprite), 1);
}

}  // namespace

bool ParentalGate::isOn() {
    return engine::store().getBool(keys::parentalGate, true);
}

ParentalGate* ParentalGate::on(const Node& layer) {
    for (const auto& child : layer.children()) {
        if (auto* gate = dynamic_cast<ParentalGate*>(child.get()); gate && !gate->done_) {
            return gate;
        }
    }
    return nullptr;
}

void ParentalGate::openLink(Node& layer, const std::string& url) {
    if (!isOn()) {
        engine::urlOpener().openUrl(url);
        return;
    }
    // Two links hit by one touch (overlapping buttons) ask once: the first one waits.
    if (on(layer)) return;
    auto gate = std::make_unique<ParentalGate>(url);
    if (!gate->init()) return;
    layer.addChild(std::move(gate), 100);
}

ParentalGate::ParentalGate(std::string url) : url_(std::move(url)) {}

ParentalGate::~ParentalGate() = default;

bool ParentalGate::init() {
    if (!Layer::init()) return false;
    setName("parentalGate");
    for (int& d : challenge_) d = Random::uniformInt(0, 9);

    addSprite(*this, "black.png", "gateSheet", kCentre);
    addSprite(*this, "gate/panel.png", "gatePanel", kCentre);
    for (int i = 0; i < kDigits; ++i) {
        words_[static_cast<std::size_t>(i)] =
            addSprite(*this,
                      "gate/word" + std::to_string(challenge_[static_cast<std::size_t>(i)]) +
                          (i + 1 < kDigits ? "comma.png" : ".png"),
                      "gateWord" + std::to_string(i + 1), {kWordsX[i], kWordsY});
    }
    for (int d = 0; d <= 9; ++d) {
        const int slot = d == 0 ? 9 : d - 1;  // 1 to 9, then 0 last
        const Vec2 at{kKeyFirstX + kKeyStep * static_cast<float>(slot % 5), kKeyRowsY[slot / 5]};
        keys_[static_cast<std::size_t>(d)] = addSprite(
            *this, "gate/key" + std::to_string(d) + ".png", "gateKey" + std::to_string(d), at);
    }
    close_ = addSprite(*this, "gate/close.png", "gateClose", kClose);

    // Before every scene listener, so the card takes each touch and each Back key first.
    auto& events = engine::events();
    touch_ = ListenerHandle(
        events,
        events.addTouchListenerFixed(
            {.onBegan = [this](const Touch& t) { return onTouchBegan(t); }, .swallow = true},
            -100));
    keyboard_ = ListenerHandle(
        events, events.addKeyboardListenerFixed(
                    {.onKeyReleased = [this](KeyCode key) { onKeyReleased(key); }}, -100));
    log("parental gate: up for %s", url_.c_str());
    return true;
}

bool ParentalGate::onTouchBegan(const Touch& touch) {
    if (done_) return false;
    const Vec2 p = toNodeSpace(touch.location);
    if (close_ && close_->boundingBox().contains(p)) {
        engine::audio().playEffect(kTap);
        dismiss("closed");
        return true;
    }
    for (int d = 0; d <= 9; ++d) {
        Sprite* k = keys_[static_cast<std::size_t>(d)];
        if (k && k->boundingBox().contains(p)) {
            press(d);
            break;
        }
    }
    // Claimed wherever it lands: nothing below the card answers while it is up.
    return true;
}

void ParentalGate::press(int d) {
    engine::audio().playEffect(kTap);
    if (d != challenge_[static_cast<std::size_t>(entered_)]) {
        // One wrong key and the card goes: random tapping has to hit three keys in a row.
        dismiss("wrong number");
        return;
    }
    Sprite* k = keys_[static_cast<std::size_t>(d)];
    k->stopActions();
    k->setScale(0.85f);
    k->run(easeCubicOut(scaleTo(0.15, 1.0f)));
    if (Sprite* word = words_[static_cast<std::size_t>(entered_)]) word->setOpacity(0.35f);
    if (++entered_ < kDigits) return;
    done_ = true;
    log("parental gate: passed");
    touch_.reset();
    keyboard_.reset();
    removeFromParent();
    engine::urlOpener().openUrl(url_);
}

void ParentalGate::onKeyReleased(KeyCode key) {
    if (done_ || (key != KeyCode::Back && key != KeyCode::Backspace)) return;
    dismiss("back");
    // The Back key that closed the card opens no exit dialog beneath it.
    engine::events().stopDispatch();
}

void ParentalGate::dismiss(const char* why) {
    done_ = true;
    log("parental gate: %s", why);
    touch_.reset();
    keyboard_.reset();
    removeFromParent();
}
