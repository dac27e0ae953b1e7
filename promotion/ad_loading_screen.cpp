#include "promotion/ad_loading_screen.h"

#include "common/keys.h"
#include "engine/graph/actions.h"
#include "engine/graph/menu.h"
#include "engine/graph/progress_bar.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "promotion/root.h"

using namespace engine;

void AdLoadingScreen::show(Node* layer, Menu* menu) {
    if (!layer) return;
    // A scene switch writes the three keys together: one sync of the disk, not three, each write
    // traced in its place once the commit has returned.
    engine::store().inOneCommit([&] { build(layer, menu); });
}

void AdLoadingScreen::build(Node* layer, Menu* menu) {
    auto& store = engine::store();

    auto bg = std::make_unique<Sprite>("promotion/Adloading/bg.png");
    bg->setAnchor({0, 0});
    bg->placeAt({0, 0});
    background_ = layer->addChild(std::move(bg), 33);
    // Strip and bar are its children, so the whole loading screen stays hidden.
    background_->setVisible(false);

    store.setBool(keys::BigBannerload, false);
    if (menu) menu->setEnabled(false);
    Root::get()->loadAds(2);

    const Size visible = engine::director().visibleSize();
    barPosition_ = {visible.width / 2, visible.height / 2 - 34 * visible.height / 100};

    store.setBool(keys::isOnLoading, true);
    layer->setScaleY(1);

    auto strip = std::make_unique<Sprite>("promotion/Adloading/strip.png");
    strip->placeAt(barPosition_);
    strip_ = background_->addChild(std::move(strip), 3);

    auto bar = std::make_unique<ProgressBar>("promotion/Adloading/bar.png");
    bar->placeAt(barPosition_);
    bar->setPercentage(0);
    bar_ = background_->addChild(std::move(bar), 5);

    const int useCase = store.getInt(keys::useCase, 2);
    store.setInt(keys::load, 1);
    if (useCase != 1 && useCase != 2) return;  // the hidden screen stays; no ad is shown

    Node* background = background_;
    bar_->run(sequence(delay(0.1), progressTo(0.1, 100),
                       call([] { engine::store().setBool(keys::isOnLoading, false); }), delay(0.1),
                       call([this, background, menu] {
                           // Removing the background takes the bar, and this very sequence, with
                           // it.
                           background_ = nullptr;
                           strip_ = nullptr;
                           bar_ = nullptr;
                           background->removeFromParent();
                           if (menu) menu->setEnabled(true);
                           engine::store().setBool(keys::BigBannerload, true);
                       })));
    layer->run(sequence(delay(0.2), call([] { Root::get()->showAds(2); })));
}
