// Promotion: the cross-promotion feed client, a process-wide object behind Promotion::s_instance.
//
//   if (!Promotion::s_instance) Promotion::s_instance = new Promotion();
//   Promotion::s_instance->callforMoreApps();
// Made on first use and never destroyed. Both calls return at once. The feed requests themselves
// come with the feed client; until then neither call sends anything. Main thread only.
#pragma once

#include <string>

class Promotion {
public:
    // The promotion server's address: the build setting unless overridden (--promo-server).
    static const std::string& serverAddress();
    static void setServerAddress(std::string url);

    static Promotion* s_instance;
    // The client, created and stored in s_instance on first use.
    static Promotion* get();

    // Asks for the more-apps feed.
    void callforMoreApps();
    // Asks for the banner feed.
    void callForLinks();
};
