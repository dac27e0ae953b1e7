#include "scenes/cake/picture_taken.h"

#include <memory>

#include "engine/graph/actions.h"
#include "engine/graph/node.h"
#include "engine/graph/sprite.h"
#include "engine/render/texture.h"

using namespace engine;

namespace cake {

namespace {

// A small white square, stretched over the screen for the flash and behind the picture as its
// frame; the black strip's picture, faint, for the framed picture's shadow.
constexpr const char* kWhite = "cakeMaking/flash.png";
constexpr const char* kShade = "black.png";
constexpr Vec2 kScreenMiddle{480, 320};
constexpr Size kScreen{960, 640};
constexpr float kFrameWidth = 14;
constexpr Vec2 kShadowBy{10, -10};
constexpr float kShadowOpacity = 0.3f;
constexpr int kPictureZ = 15, kFlashZ = 16;  // under the black strip (20)
constexpr double kFlashFade = 0.35;
// The picture steps back from the screen as the flash fades, so that it reads as a photo, then
// goes into the camera, where it rests a moment before it goes.
constexpr double kStepBack = 0.25;
constexpr float kSteppedBack = 0.8f;
constexpr double kShrinkAfter = 0.1;
constexpr double kShrink = 0.5;
constexpr double kRestInCamera = 0.1;

// `sprite` stretched to w x h, whatever the size of its picture.
void stretch(Sprite& sprite, float w, float h) {
    const Size s = sprite.texture() ? sprite.texture()->size() : Size{};
    if (s.width > 0 && s.height > 0) sprite.setScale(w / s.width, h / s.height);
}

void removeNamed(Node& layer, const char* name) {
    while (Node* n = layer.childByName(name)) n->removeFromParent();
}

}  // namespace

void showPictureTaken(Node& layer, const std::string& fullPath, const Node* camera) {
    clearPictureTaken(layer);

    if (auto shot = Texture::load(fullPath, fullPath)) {
        const float framedW = kScreen.width + 2 * kFrameWidth;
        const float framedH = kScreen.height + 2 * kFrameWidth;
        auto picture = std::make_unique<Node>();
        picture->setName(kSavedPictureNode);
        picture->placeAt(kScreenMiddle);
        auto shadow = std::make_unique<Sprite>(kShade);
        stretch(*shadow, framedW, framedH);
        shadow->placeAt(kShadowBy);
        shadow->setOpacity(kShadowOpacity);
        picture->addChild(std::move(shadow), 0);
        auto frame = std::make_unique<Sprite>(kWhite);
        stretch(*frame, framedW, framedH);
        picture->addChild(std::move(frame), 1);
        picture->addChild(std::make_unique<Sprite>(std::move(shot)), 2);
        Node* added = layer.addChild(std::move(picture), kPictureZ);
        // Into the camera: its middle, about its size.
        const Vec2 to = camera ? camera->position() : kScreenMiddle;
        const float size = camera ? camera->boundingBox().size.width : 0;
        const float scale = size > 0 ? size / framedW : 0.05f;
        added->run(sequence(
            easeCubicOut(scaleTo(kStepBack, kSteppedBack)), delay(kShrinkAfter),
            spawn(easeCubicInOut(moveTo(kShrink, to)), easeCubicInOut(scaleTo(kShrink, scale))),
            delay(kRestInCamera), call([added] { added->removeFromParent(); })));
    }

    auto flash = std::make_unique<Sprite>(kWhite);
    flash->setName(kFlashNode);
    flash->placeAt(kScreenMiddle);
    stretch(*flash, kScreen.width, kScreen.height);
    Sprite* shown = layer.addChild(std::move(flash), kFlashZ);
    shown->run(sequence(easeCubicOut(fadeTo(kFlashFade, 0)),
                        call([shown] { shown->removeFromParent(); })));
}

void clearPictureTaken(Node& layer) {
    removeNamed(layer, kFlashNode);
    removeNamed(layer, kSavedPictureNode);
}

}  // namespace cake
