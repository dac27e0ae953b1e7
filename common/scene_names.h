// The layer class names of the game's scenes, spelled once: each scene's kClassName, the keys it
// is registered under, the name a switch asks the registry for, and the names the trace and the
// scripts show. A scene names its target by these, so that no scene needs another's header.
#pragma once

#include <string_view>

namespace scenename {
inline constexpr std::string_view mainMenu = "MainMenu";
inline constexpr std::string_view girls = "GamePlayScenceSelection";
inline constexpr std::string_view boards = "GamePlayScenceSelectionSecond";
inline constexpr std::string_view grocery = "GamePlaySceneGroceryShopping";
inline constexpr std::string_view fruitVeg = "GamePlaySceneVegnFruitsShopping";
inline constexpr std::string_view cake = "GamePlaySceneCakeMaking";
inline constexpr std::string_view crockery = "GamePlaySceneCrockeryShopping";
inline constexpr std::string_view cashier = "GamePlaySceneCashierItems";
}  // namespace scenename
