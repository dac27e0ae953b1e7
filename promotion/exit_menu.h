// exitMenu: the "do you want to leave?" dialog the Back key toggles, a layer that the main menu,
// the two selection scenes and cake decorating create when they become active and add on top of
// themselves.
//
//   auto dialog = exitMenu::createExitMenu(nullptr, this);   // null if set-up failed
//   dialog->setGlobalZOrder(10);
//   addChild(std::move(dialog), 30);
//
// Back (or Backspace) opens it ("exitIn") and switches the global touch lock off; Back again or
// "no" closes it ("exitOut") and the lock comes back on 1.5 s later; "yes" ends the app with status
// 0 at once: no other listener hears of that touch. Otherwise its touch handler never claims a
// touch, so touches also reach the scene below. Its Back-key listener has a fixed priority, so it
// goes when the scene removes every listener before it switches; both listeners also go with the
// dialog, so none outlives it (a scene replaced without the leaving steps). A dialog still open
// when its scene goes stores "exitVisible" false as it goes. Missing layout nodes
// leave their button without effect. Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "engine/graph/event_dispatcher.h"
#include "engine/graph/scene.h"

namespace engine {
class Menu;
class Timeline;
struct Touch;
enum class KeyCode;
}  // namespace engine

class exitMenu : public engine::Layer {
public:
    // Builds the dialog for `layer` (its scene's layer); `menu` is disabled while the dialog is
    // open.
    static std::unique_ptr<exitMenu> createExitMenu(engine::Menu* menu, engine::Node* layer);
    // The same as createExitMenu.
    static std::unique_ptr<exitMenu> create(engine::Menu* menu, engine::Node* layer);
    // The menus' way: the dialog for `layer`, drawn over everything (global z 10), added to it at
    // z 30; null if its set-up failed.
    static exitMenu* addOnTop(engine::Node& layer);

    std::string_view className() const override { return "exitMenu"; }
    // Left open with its scene (a tap beside it started an activity): the store no longer says
    // that a dialog is showing. The touch lock is the new scene's to set.
    void onExit() override;

    // The dialog's content: the Back-key listener, the dimming overlay and the panel.
    void loadDefault();
    // Back or Backspace toggles the dialog; other keys are ignored.
    void onKeyReleased(engine::KeyCode key);
    // "no" closes the dialog, "yes" ends the app; never claims the touch.
    bool onTouchBegan(const engine::Touch& touch);

    bool isOpen() const { return open_; }
    engine::Node* overlay() const { return overlay_; }
    engine::Node* layoutRoot() const { return root_; }
    engine::Timeline* timeline() const { return timeline_; }

private:
    bool setUp(engine::Menu* menu, engine::Node* layer);
    void close();

    engine::Menu* menu_ = nullptr;
    engine::Node* layer_ = nullptr;
    bool isOnMain_ = false;
    bool exitImageDownloaded_ = false;
    bool open_ = false;
    engine::Node* overlay_ = nullptr;
    engine::Node* root_ = nullptr;
    engine::Timeline* timeline_ = nullptr;
    engine::Node* text_ = nullptr;
    engine::Node* yes_ = nullptr;
    engine::Node* no_ = nullptr;
    engine::ListenerHandle touch_;
    engine::ListenerHandle keys_;
};
