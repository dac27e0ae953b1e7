// Menu and MenuButton: tappable image buttons. A button shows its normal image, or its pressed
// image while a finger holds it; the menu that holds the buttons turns touches into presses.
//
//   auto button = std::make_unique<engine::MenuButton>("home.png", "home-pressed.png",
//                                                       [](auto*) { goHome(); });
//   button->setPosition({60, 580});  // in the menu's space (centre anchor)
//   layer->addChild(std::make_unique<engine::Menu>(std::move(button)), 10);
//
// A press: the finger goes down on a visible, enabled button of a visible, enabled menu (the menu's
// ancestors visible too); the button shows its pressed look while the finger is on it (sliding to
// another button moves the selection, sliding off clears it); lifting the finger on the selected
// button fires its callback with the button as sender. A cancelled touch presses nothing. The menu
// swallows the touches it claims (those that go down on one of its buttons); others pass on to the
// listeners below. It follows one finger at a time.
//
// The menu registers its own scene-graph touch listener when it enters and removes it when it
// exits or is destroyed; it holds the listener through a handle, so a removeAll() in between
// leaves it nothing to remove by mistake. The callback may remove the button or the menu, replace
// images or switch scenes: removed nodes are destroyed only at the end of the frame. A missing
// image file gives an empty image (the Sprite logs the file) and a button of size zero. Main thread
// only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/graph/event_dispatcher.h"
#include "engine/graph/node.h"
#include "engine/input/touch.h"

namespace engine {

class MenuButton : public Node {
public:
    using Callback = std::function<void(MenuButton* sender)>;

    // Sprites from two image files (resolved through Files).
    MenuButton(const std::string& normalFile, const std::string& pressedFile, Callback callback);
    // From image nodes; `pressed` may be null (the normal image then shows while pressed).
    MenuButton(std::unique_ptr<Node> normal, std::unique_ptr<Node> pressed, Callback callback);

    std::string_view className() const override { return "MenuButton"; }

    // Replaces the normal image (the old one is removed); the content size follows its size.
    void setNormalImage(std::unique_ptr<Node> image);
    // Replaces the pressed image (null: none).
    void setPressedImage(std::unique_ptr<Node> image);
    Node* normalImage() const { return normal_; }
    Node* pressedImage() const { return pressed_; }

    void setCallback(Callback callback) { callback_ = std::move(callback); }
    // A disabled button ignores touches and activate().
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Selected: held by a finger, showing the pressed look.
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // Fires the callback (if enabled and set), as a completed press does.
    void activate();

private:
    Node* place(std::unique_ptr<Node> image);
    void showLook();

    Node* normal_ = nullptr;
    Node* pressed_ = nullptr;
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

class Menu : public Node {
public:
    // A menu holding `button` (may be null: an empty menu).
    explicit Menu(std::unique_ptr<MenuButton> button = nullptr);
    ~Menu() override;

    std::string_view className() const override { return "Menu"; }

    // Adds a button (a child of the menu); returns it.
    MenuButton* addButton(std::unique_ptr<MenuButton> button, int localZ = 0);
    // A disabled menu ignores touches; disabling it lets go of a held button.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // The button under a point in world space that a touch would select, or null.
    MenuButton* buttonAt(Vec2 world) const;

    void onEnter() override;
    void onExit() override;

private:
    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void touchCancelled(const Touch& touch);
    bool shown() const;
    MenuButton* held() const;  // the selected button, if still one of the menu's buttons
    void select(MenuButton* button);

    ListenerHandle listener_;
    MenuButton* selected_ = nullptr;
    bool tracking_ = false;
    int touchId_ = 0;
    bool enabled_ = true;
};

}  // namespace engine
