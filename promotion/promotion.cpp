#include "promotion/promotion.h"

Promotion* Promotion::s_instance = nullptr;

namespace {
std::string& server() {
    static std::string address = MINIMART_PROMO_SERVER;
    return address;
}
}  // namespace

const std::string& Promotion::serverAddress() {
    return server();
}

void Promotion::setServerAddress(std::string url) {
    server() = std::move(url);
}

Promotion* Promotion::get() {
    if (!s_instance) s_instance = new Promotion();
    return s_instance;
}

// The feed client (HTTP requests, stored links, picture downloads) is not part of the game yet:
// the launch sequence already calls both entry points in their place.
void Promotion::callforMoreApps() {}

void Promotion::callForLinks() {}
