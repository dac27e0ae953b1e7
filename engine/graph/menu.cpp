/*
 * Turns a finger's touch into a button press. Menu listens for touches while it is in a running
 * tree, finds the topmost usable button under the finger and marks it selected; MenuButton answers
 * by swapping which of its two child images is visible. One touch id is followed from began to
 * ended or cancelled, and events with other ids are ignored. The callback runs last, after the
 * menu has let go of the button.
 */
#include "engine/graph/menu.h"

#include <utility>

#include "engine/graph/event_dispatcher.h"
#include "engine/graph/sprite.h"

namespace engine {

// ---- MenuButton ----

MenuButton::MenuButton(const std::string& normalFile, const std::string& pressedFile,
                       Callback callback)
    : MenuButton(std::make_unique<Sprite>(normalFile), std::make_unique<Sprite>(pressedFile),
                 std::move(callback)) {}

MenuButton::MenuButton(std::unique_ptr<Node> normal, std::unique_ptr<Node> pressed,
                       Callback callback)
    : callback_(std::move(callback)) {
    setAnchor({0.5f, 0.5f});  // positioned by its centre, as sprites are
    setNormalImage(std::move(normal));
    setPressedImage(std::move(pressed));
}

// Adds an image so that its bounding box covers the button's content rectangle from the origin.
Node* MenuButton::place(std::unique_ptr<Node> image) {
    if (!image) return nullptr;
    image->placeAt({0, 0});
    // Measured at the origin, the box shows how far anchor, scale and rotation shift the image. An
    // unscaled 100 by 40 image anchored at its centre has its box origin at (-50, -20), so it is
    // placed at (50, 20).
    const Rect box = image->boundingBox();
    image->placeAt(-box.origin);
    return addChild(std::move(image));
}

void MenuButton::setNormalImage(std::unique_ptr<Node> image) {
    if (normal_) normal_->removeFromParent();
    normal_ = place(std::move(image));
    // The touch area follows this image alone; a pressed image of another size leaves it
    // unchanged. With no normal image the size is zero.
    setContentSize(normal_ ? normal_->boundingBox().size : Size{});
    showLook();
}

void MenuButton::setPressedImage(std::unique_ptr<Node> image) {
    if (pressed_) pressed_->removeFromParent();
    pressed_ = place(std::move(image));
    showLook();
}

void MenuButton::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled_) setSelected(false);
}

void MenuButton::setSelected(bool selected) {
    selected_ = selected;
    showLook();
}

// Engine-driven looks change quietly: the trace records only the game's own visibility changes.
void MenuButton::showLook() {
    // Without a pressed image the normal one stays visible, so a held button never goes blank.
    const bool pressedLook = selected_ && pressed_;
    if (normal_) normal_->applyVisible(!pressedLook);
    if (pressed_) pressed_->applyVisible(pressedLook);
}

void MenuButton::activate() {
    if (enabled_ && callback_) callback_(this);
}

// ---- Menu ----

Menu::Menu(std::unique_ptr<MenuButton> button) {
    if (button) addButton(std::move(button));
}

Menu::~Menu() = default;  // the touch listener goes with its handle

MenuButton* Menu::addButton(std::unique_ptr<MenuButton> button, int localZ) {
    return addChild(std::move(button), localZ);
}

void Menu::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled_) {
        // Clearing the tracking as well makes the rest of the current touch ignored, even if the
        // menu is enabled again before the finger lifts.
        select(nullptr);
        tracking_ = false;
    }
}

void Menu::onEnter() {
    Node::onEnter();
    auto& events = engine::events();
    listener_ = ListenerHandle(
        events,
        events.addTouchListener({.onBegan = [this](const Touch& t) { return touchBegan(t); },
                                 .onMoved = [this](const Touch& t) { touchMoved(t); },
                                 .onEnded = [this](const Touch& t) { touchEnded(t); },
                                 .onCancelled = [this](const Touch& t) { touchCancelled(t); },
                                 .swallow = true},
                                this));
}

void Menu::onExit() {
    select(nullptr);
    tracking_ = false;
    listener_.reset();
    Node::onExit();
}

// A node's own flag says nothing about its ancestors, so the whole parent chain is checked.
bool Menu::shown() const {
    for (const Node* n = this; n; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

MenuButton* Menu::buttonAt(Vec2 world) const {
    // Buttons' bounding boxes are in their parent's space, which is the menu's, so the point is
    // converted once for all of them.
    const Vec2 local = toNodeSpace(world);
    const std::vector<Node*> kids = sortedChildren();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {  // the one drawn on top first
        auto* button = dynamic_cast<MenuButton*>(*it);
        // A hidden or disabled button is passed over, so it does not block a usable one beneath
        // it.
        if (button && button->isVisible() && button->isEnabled() &&
            button->boundingBox().contains(local))
            return button;
    }
    return nullptr;
}

// The selection is compared against the current children, so a button removed while held is
// never used.
MenuButton* Menu::held() const {
    if (!selected_) return nullptr;
    for (const auto& child : children())
        if (child.get() == selected_) return selected_;
    return nullptr;
}

void Menu::select(MenuButton* button) {
    // Going through held() avoids calling into a button that has since left the menu.
    MenuButton* old = held();
    if (old == button) return;
    if (old) old->setSelected(false);
    selected_ = button;
    if (button) button->setSelected(true);
}

bool Menu::touchBegan(const Touch& touch) {
    // Returning false for a second finger leaves that touch unclaimed and the first one
    // undisturbed.
    if (tracking_ || !enabled_ || !shown()) return false;
    MenuButton* button = buttonAt(touch.location);
    if (!button) return false;
    tracking_ = true;
    touchId_ = touch.id;
    select(button);
    return true;
}

void Menu::touchMoved(const Touch& touch) {
    if (!tracking_ || touch.id != touchId_) return;
    // Tracking goes on when no button is under the finger, so sliding back selects again.
    select(buttonAt(touch.location));
}

void Menu::touchEnded(const Touch& touch) {
    if (!tracking_ || touch.id != touchId_) return;
    tracking_ = false;
    // Read before the selection is cleared, since held() depends on it. All touch state is reset
    // before activate(), because the callback may change the menu or its buttons.
    MenuButton* button = held();
    select(nullptr);
    // The press counts only where the finger is lifted, on a button that can still be pressed.
    if (button && enabled_ && shown() && buttonAt(touch.location) == button) button->activate();
}

void Menu::touchCancelled(const Touch& touch) {
    if (!tracking_ || touch.id != touchId_) return;
    tracking_ = false;
    select(nullptr);
}

}  // namespace engine
