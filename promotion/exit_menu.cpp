/*
 * Builds the exit dialog and switches it between closed and open, publishing its state through the
 * key-value store. Creation runs setUp(), which reads two stored flags, registers the touch
 * listener and, unless an exit picture was downloaded, has loadDefault() add the key listener and
 * the layouts. From then on onKeyReleased() opens or closes by open_, while onTouchBegan() tests
 * the two buttons; both close through close().
 */
#include "promotion/exit_menu.h"

#include "common/keys.h"
#include "engine/content/layout.h"
#include "engine/content/timeline.h"
#include "engine/graph/actions.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/menu.h"
#include "engine/platform/kv_store.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

using namespace engine;

namespace {
constexpr Vec2 kCentre{480, 320};

void setTouchLock(bool on) {
    engine::store().setBool(keys::touchState, on);
}

// Centred on the screen, drawn above the scene.
Node* addCentred(Node& parent, std::unique_ptr<Node> node) {
    node->placeAt(kCentre);
    node->setAnchor({0.5f, 0.5f});
    node->setGlobalZOrder(2);
    return parent.addChild(std::move(node), 0);
}
}  // namespace

std::unique_ptr<exitMenu> exitMenu::createExitMenu(Menu* menu, Node* layer) {
    auto dialog = std::make_unique<exitMenu>();
    if (!dialog->setUp(menu, layer)) return nullptr;
    return dialog;
}

std::unique_ptr<exitMenu> exitMenu::create(Menu* menu, Node* layer) {
    return createExitMenu(menu, layer);
}

exitMenu* exitMenu::addOnTop(Node& layer) {
    auto dialog = createExitMenu(nullptr, &layer);
    if (!dialog) return nullptr;
    dialog->setGlobalZOrder(10);
    return layer.addChild(std::move(dialog), 30);
}

bool exitMenu::setUp(Menu* menu, Node* layer) {
    if (!Layer::init()) return false;
    menu_ = menu;
    layer_ = layer;
    auto& store = engine::store();
    // Read before loadDefault(), which tests isOnMain_; a key absent from the store counts as
    // false.
    isOnMain_ = store.getBool("isOnMain", false);
    exitImageDownloaded_ = store.getBool("downloadExitImageComplete", false);

    auto& events = engine::events();
    // Registered even when loadDefault() is skipped: text_ is then still null, so onTouchBegan()
    // returns false at once.
    touch_ = ListenerHandle(
        events,
        events.addTouchListener(
            {.onBegan = [this](const Touch& t) { return onTouchBegan(t); }, .swallow = true},
            this));

    // With a downloaded exit picture the dialog is built elsewhere: nothing more here.
    if (!exitImageDownloaded_) loadDefault();
    return true;
}

void exitMenu::loadDefault() {
    if (!isOnMain_) setTouchLock(true);
    open_ = false;

    auto& events = engine::events();
    keys_ = ListenerHandle(events,
                           events.addKeyboardListenerFixed(
                               {.onKeyReleased = [this](KeyCode key) { onKeyReleased(key); }}, 3));

    overlay_ = addCentred(*this, loadLayout("Armatures/black.csb"));
    overlay_->setVisible(false);

    root_ = addCentred(*this, loadLayout("exitMenu.csb"));
    timeline_ = runTimeline(*root_, loadTimeline("exitMenu.csb"));
    // Holds the panel at frame 0 until the first Back press plays exitIn.
    if (timeline_) timeline_->gotoFrameAndPause(0);

    text_ = root_->findByName("text");
    yes_ = text_ ? text_->findByName("yes") : nullptr;
    no_ = text_ ? text_->findByName("no") : nullptr;
}

void exitMenu::onKeyReleased(KeyCode key) {
    if (key != KeyCode::Back && key != KeyCode::Backspace) return;
    if (!open_) {
        open_ = true;
        setTouchLock(false);
        if (timeline_) timeline_->play("exitIn", false);
        if (overlay_) overlay_->setVisible(true);
        engine::store().setBool(keys::exitVisible, true);
        if (menu_) menu_->setEnabled(false);
    } else {
        close();
    }
}

void exitMenu::close() {
    // open_ turns false at once, while the stored flags follow through delayed actions on this
    // node: exitVisible after 0.1 s, touchState after 1.5 s.
    open_ = false;
    run(sequence(delay(1.5), call([] { setTouchLock(true); })));
    if (timeline_) timeline_->play("exitOut", false);
    if (overlay_) overlay_->setVisible(false);
    run(sequence(delay(0.1), call([] { engine::store().setBool(keys::exitVisible, false); })));
    if (menu_) menu_->setEnabled(true);
}

void exitMenu::onExit() {
    // Written directly, because close() leaves this store write to a delayed action on the node,
    // and the node is now leaving.
    if (open_) {
        open_ = false;
        engine::store().setBool(keys::exitVisible, false);
    }
    Layer::onExit();
}

bool exitMenu::onTouchBegan(const Touch& touch) {
    if (!text_) return false;
    // The closed pose keeps both buttons far out of reach: the tests need no open flag.
    const Vec2 p = text_->toNodeSpace(touch.location);
    // Both boxes are tested in text_'s space, so the touch location is converted once for the two.
    if (no_ && no_->boundingBox().contains(p)) close();
    if (yes_ && yes_->boundingBox().contains(p)) {
        // Stored before end() is called, since this path does not go through close() and its
        // delayed write.
        engine::store().setBool(keys::exitVisible, false);
        // The end stops this touch's dispatch: the scene below never sees it.
        engine::director().end("dialog");
    }
    return false;
}
