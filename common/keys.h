// The persistent keys the game shares, spelled once. Types and defaults are at their readers.
#pragma once

namespace keys {
inline constexpr const char* soundState = "soundState";  // bool, default true
inline constexpr const char* touchState = "touchState";  // bool, default true: the touch lock
inline constexpr const char* dDone = "dDone";            // bool, default false
inline constexpr const char* downloadmoreapps = "downloadmoreapps";    // bool, default false
inline constexpr const char* downloadBigBanner = "downloadBigBanner";  // bool, default false
inline constexpr const char* exitVisible = "exitVisible";              // bool, default false
// bool, default true: links out wait for the grown-ups' check; an activity with its own gate
// writes false
inline constexpr const char* parentalGate = "parentalGate";
inline constexpr const char* isAdShowing =
    "isAdShowing";  // bool, default false; never written here
inline constexpr const char* isOnLoading = "isOnLoading";                  // bool, default false
inline constexpr const char* BigBannerload = "BigBannerload";              // bool
inline constexpr const char* HandPointerPosition = "HandPointerPosition";  // int
inline constexpr const char* useCase = "useCase";  // int, default 2; never written here
inline constexpr const char* load = "load";        // int
}  // namespace keys
