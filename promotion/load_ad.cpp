/*
 * Remembers layer and menu so showImage() can pass them to screen_.
 */
#include "promotion/load_ad.h"

void loadAd::loadInterAd(engine::Node* layer, engine::Menu* menu) {
    layer_ = layer;
    menu_ = menu;
    showImage();
}

void loadAd::showImage() {
    screen_.show(layer_, menu_);
}
