#include "promotion/promotion.h"

Promotion* Promotion::s_instance = nullptr;

Promotion* Promotion::get() {
    if (!s_instance) s_instance = new Promotion();
    return s_instance;
}

// The feed client (HTTP requests, stored links, picture downloads) is not part of the game yet:
// the launch sequence already calls both entry points in their place.
void Promotion::callforMoreApps() {}

void Promotion::callForLinks() {}
