// The cake decorating activity's data: its three categories and what lands with each, the grid's
// cells and places, and the two idle sparkle loops. Read by cake_making.cpp (the scene and the
// grid) and cake_decoration.cpp (placing a decoration, the snapshot).
#pragma once

#include <array>
#include <string>

#include "engine/core/geometry.h"

namespace cake {

// One decoration category: where its pictures are and what a landing of one does.
struct Category {
    const char* folder;  // full-size pictures N.png, thumbnails Small/N.png (N = 1..12)
    const char* target;  // the layout node the chosen picture lands on
    const char* burst;   // particle file restarted on landing, at kBurstAt
    const char* sound;   // played once on landing
};
inline constexpr std::array<Category, 3> kCategories = {{
    {"cakeMaking/1/", "cakeUpperPart", "particles/explosionN.plist", "sounds/lipstick.mp3"},
    {"cakeMaking/2/", "cream", "particles/explosion_0.plist", "sounds/blushon.mp3"},
    {"cakeMaking/3/", "decor2", "particles/explosion_1.plist", "sounds/ear-rings.mp3"},
}};
// Category 2 also fills the six small places round the rim with the first six toppings.
inline constexpr int kToppingCategory = 2;
inline constexpr std::array<const char*, 6> kRimPlaces = {"decor3", "decor4", "decor5",
                                                          "decor6", "decor7", "decor8"};

inline constexpr int kCategoryCount = 3;
inline constexpr int kPageCount = 3;
inline constexpr int kCellCount = 4;
// Cell k's place inside the grid node, the same on every page.
inline constexpr std::array<engine::Vec2, kCellCount> kCells = {
    {{47, 297}, {47, 222}, {47, 145}, {47, 69}}};
inline constexpr engine::Vec2 kGridShown{118, 364};
inline constexpr engine::Vec2 kGridHidden{-118, 364};
inline constexpr double kGridSlide = 0.5;

inline constexpr engine::Vec2 kBurstAt{310, 560};
inline constexpr engine::Vec2 kEndSparkleAt{480, 320};
inline constexpr double kFlight = 0.7;

inline constexpr const char* kSnapshot = "GalleryImageName.png";

// Option n (1..12) of a category: its number, thumbnail and full-size picture.
inline int option(int page, int cell) {
    return page * kCellCount + cell + 1;
}
inline std::string thumbnailOf(const std::string& folder, int n) {
    return folder + "Small/" + std::to_string(n) + ".png";
}
inline std::string pictureOf(const std::string& folder, int n) {
    return folder + std::to_string(n) + ".png";
}

// A sparkle that waits at `home`, streams along four points a second each, then goes back.
struct SparkleLoop {
    engine::Vec2 home;
    std::array<engine::Vec2, 4> path;
    double rest;  // the wait after it is back, before the next 2 s pause
};
inline constexpr SparkleLoop kTrailB = {
    {-49.01f, 261.58f},
    {{{415.79f, 547}, {729.4f, 245.55f}, {912.24f, 519.82f}, {1084.74f, 523.27f}}},
    8};
inline constexpr SparkleLoop kTrailA = {
    {1004, 231}, {{{649, 539}, {378, 218}, {47, 479}, {-64, 359}}}, 10};

}  // namespace cake
