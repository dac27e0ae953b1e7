// ParentalGate: the grown-ups' check in front of every link that leaves the game (a store page, a
// promoted app). A card over everything asks for three numbers spelled out as words ("seven, two,
// four") to be tapped on a number pad: a grown-up passes in a few seconds, a child who cannot read
// yet only by a chance of one in a thousand, since the first wrong key sends the card away. The
// cross and the Back key go back to playing. Only a passed check opens the link.
//
//   ParentalGate::openLink(*this, MINIMART_STORE_PAGE);   // a scene's layer; the card or the link
//
// The store key "parentalGate" (default true) switches it: false (an Android activity that brings
// its own gate) opens the link at once, exactly as without a gate. While the card is up it takes
// every touch and the Back key, so nothing below it answers; it goes with its scene. Each card's
// numbers come from the game's seeded random source. A missing picture (logged, naming the file)
// leaves its part of the card out, and a key without its picture cannot be tapped; Back still
// closes the card. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/geometry.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/scene.h"

namespace engine {
class Sprite;
struct Touch;
enum class KeyCode;
}  // namespace engine

class ParentalGate : public engine::Layer {
public:
    static constexpr int kDigits = 3;
    // Drawn in front of everything, the exit dialog included.
    static constexpr float kGlobalZ = 20;

    // Opens `url` for a grown-up: with the gate on, puts up a card on `layer` (none while one is
    // up already) and opens the link once its check is passed; with it off, opens the link now.
    static void openLink(engine::Node& layer, const std::string& url);
    // Whether links wait for the check ("parentalGate", default true).
    static bool isOn();
    // The card standing on `layer`, null if none.
    static ParentalGate* on(const engine::Node& layer);

    explicit ParentalGate(std::string url);
    ~ParentalGate() override;
    bool init() override;
    std::string_view className() const override { return "ParentalGate"; }

    // The numbers asked for, in order, and how many of them have been tapped.
    const std::array<int, kDigits>& challenge() const { return challenge_; }
    int entered() const { return entered_; }
    // Key d of the pad (0 to 9), the cross.
    engine::Sprite* key(int d) const { return keys_[static_cast<std::size_t>(d)]; }
    engine::Sprite* closeButton() const { return close_; }

    // Every touch is the card's; a key or the cross answers where the finger lands.
    bool onTouchBegan(const engine::Touch& touch);
    // Back closes the card and goes no further.
    void onKeyReleased(engine::KeyCode key);

private:
    void press(int d);
    // Back to playing, the link not opened.
    void dismiss(const char* why);

    std::string url_;
    std::array<int, kDigits> challenge_{};
    int entered_ = 0;
    bool done_ = false;
    std::array<engine::Sprite*, 10> keys_{};
    std::array<engine::Sprite*, kDigits> words_{};
    engine::Sprite* close_ = nullptr;
    engine::ListenerHandle touch_;
    engine::ListenerHandle keyboard_;
};
