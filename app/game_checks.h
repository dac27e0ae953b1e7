// The game's invariants, checked after every frame of a monkey run or a headless run with
// --invariants (the engine checks its own first):
//   - a shopping activity has at most one item enabled, and an item is held only while enabled;
//   - a cashier key reacts only while live: what a key step shows on the till (its symbol, or the
//     total) appears only in a frame that began with that step's flag up.
// Returns what broke, naming the scene and the item or step. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::optional<std::string> checkGameFrame();

// The shopping rule over one shop's flags (item k at index k - 1): what broke, if anything.
std::optional<std::string> checkShopItems(std::string_view shop, const std::vector<bool>& enabled,
                                          const std::vector<bool>& held);
