/*
 * Looks at the running scene and returns a description of the first broken rule it finds, or
 * nothing. A shop is judged from its current flags alone. The cashier counter is judged against a
 * snapshot kept from the previous calls, so the check has to run exactly once per frame: a skipped
 * or repeated call would shift that history.
 */
#include "app/game_checks.h"

#include <vector>

#include "engine/graph/node.h"
#include "engine/graph/scene.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "scenes/cashier/cashier_items.h"
#include "scenes/shopping/shopping_scene.h"

namespace {

// Searches only the scene's direct children and returns the first that is a LayerType or derives
// from it, or null.
template <typename LayerType>
LayerType* runningLayer() {
    engine::Scene* scene = engine::director().runningScene();
    if (!scene) return nullptr;
    for (const auto& child : scene->children()) {
        if (auto* layer = dynamic_cast<LayerType*>(child.get())) return layer;
    }
    return nullptr;
}

std::optional<std::string> checkShop(const ShoppingScene& shop) {
    std::vector<bool> enabled, held;
    for (int k = 1; k <= shop.itemCount(); ++k) {
        enabled.push_back(shop.isEnabled(k));
        held.push_back(shop.isHeld(k));
    }
    return checkShopItems(shop.className(), enabled, held);
}

// What the cashier counter looked like at the end of the last frame checked.
struct CounterState {
    // Only compared as an address, never dereferenced, so it may outlive the layer.
    const GamePlaySceneCashierItems* counter = nullptr;
    // Per customer and step: its flag, the same at the end of the frame before, and whether what
    // its press shows was visible. A press lowers the flag in the frame of the touch and shows its
    // symbol in the next one.
    std::vector<std::vector<bool>> live, liveBefore, shown;
};

CounterState g_counter;

std::optional<std::string> checkCounter(const GamePlaySceneCashierItems& counter) {
    // On a fresh counter the stored vectors are empty or sized for another one, so `!fresh` must
    // come before every index into them.
    const bool fresh = g_counter.counter != &counter;
    std::optional<std::string> problem;
    CounterState now{.counter = &counter, .live = {}, .liveBefore = {}, .shown = {}};
    for (int c = 1; c <= counter.customers(); ++c) {
        const int steps = static_cast<int>(counter.steps(c).size());
        now.live.emplace_back();
        now.liveBefore.emplace_back();
        now.shown.emplace_back();
        for (int s = 1; s <= steps; ++s) {
            const engine::Node* shows = counter.pressShows(c, s);
            const bool visible = shows && shows->isVisible();
            const auto i = static_cast<std::size_t>(c - 1), j = static_cast<std::size_t>(s - 1);
            now.live.back().push_back(counter.isLive(c, s));
            now.liveBefore.back().push_back(!fresh && g_counter.live[i][j]);
            now.shown.back().push_back(visible);
            // Two frames of history are needed: with the flag up after frame 10, a press in frame
            // 11 lowers it and the symbol shows in frame 12, where only `liveBefore` is still
            // true.
            const bool wasLive = !fresh && (g_counter.live[i][j] || g_counter.liveBefore[i][j]);
            if (!fresh && !problem && visible && !g_counter.shown[i][j] && !wasLive) {
                problem = "GamePlaySceneCashierItems: customer " + std::to_string(c) + "'s step " +
                          std::to_string(s) + " (" + counter.steps(c)[j].key +
                          ") reacted while it was not live";
            }
        }
    }
    // Stored even when a problem was found, so a symbol that stays visible is reported once.
    g_counter = std::move(now);
    return problem;
}

}  // namespace

std::optional<std::string> checkShopItems(std::string_view shop, const std::vector<bool>& enabled,
                                          const std::vector<bool>& held) {
    int count = 0;
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        if (enabled[i]) ++count;
        // Flags {true, false} with held {false, true} report item 2; an item past the end of
        // `held` counts as not held.
        if (i < held.size() && held[i] && !enabled[i]) {
            return std::string(shop) + ": item " + std::to_string(i + 1) +
                   " is held but not enabled";
        }
    }
    if (count > 1) {
        return std::string(shop) + ": " + std::to_string(count) + " items are enabled at once";
    }
    return std::nullopt;
}

std::optional<std::string> checkGameFrame() {
    if (const auto* shop = runningLayer<ShoppingScene>()) return checkShop(*shop);
    if (const auto* counter = runningLayer<GamePlaySceneCashierItems>()) {
        return checkCounter(*counter);
    }
    // Forgets the counter, so a later one at the same address starts fresh.
    g_counter = {};
    return std::nullopt;
}
