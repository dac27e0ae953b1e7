// Root: the bridge to the app's Java activity, which shows the interstitial ads.
//
//   Root::get()->loadAds(2);
// One object at a time, made on first use (get()) and cleared with the engine it was made under.
// Every call looks the activity's static method up anew and is skipped without a report when it is
// missing (or there is no activity at all). Nothing comes back to the game. Main thread only.
#pragma once

#include <string>

class Root {
public:
    // The process-wide bridge; null until the first user creates it.
    static Root* RootObject;
    // The bridge, created and stored in RootObject on first use.
    static Root* get();

    // Asks the activity for its device id through "getUniqueID" when that method exists.
    Root();

    void loadAds(int kind);  // "loadAd" (I)V
    void showAds(int kind);  // "showAd" (I)V
    void hideAds(int kind);  // "hideAd" (I)V

    // A persistent identifier of a child's device: never logged, traced or stored.
    const std::string& deviceId() const { return deviceId_; }

private:
    std::string deviceId_ = "1234567890";
};
