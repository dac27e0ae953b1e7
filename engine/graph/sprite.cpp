/*
 * Keeps a sprite's texture, image name and content size in step: setImage() and the constructors
 * given a picture go through setTexture(), which sets all three. draw() stretches the whole
 * texture over the content rectangle.
 */
#include "engine/graph/sprite.h"

#include "engine/render/texture.h"

namespace engine {

Sprite::Sprite() {
    setAnchor({0.5f, 0.5f});
}

Sprite::Sprite(const std::string& file) : Sprite() {
    setImage(file);
}

Sprite::Sprite(std::shared_ptr<Texture> texture) : Sprite() {
    setTexture(std::move(texture));
}

Sprite::~Sprite() = default;

void Sprite::setImage(const std::string& file) {
    setTexture(engine::textures().get(file));  // logs a missing file
    // Must follow setTexture(), which overwrites imageName_ with the texture's name, or with
    // nothing when there is no texture.
    imageName_ = file;
}

void Sprite::setTexture(std::shared_ptr<Texture> texture) {
    texture_ = std::move(texture);
    imageName_ = texture_ ? texture_->name() : std::string();
    setContentSize(texture_ ? texture_->size() : Size{});
}

void Sprite::draw(Renderer& renderer, const Affine& world, float opacity) const {
    if (!texture_) return;
    renderer.drawImage(*texture_, Rect{{0, 0}, texture_->size()}, Rect{{0, 0}, contentSize()},
                       world, opacity, blend_);
}

const Texture* Sprite::pictureToDraw(float opacity) const {
    const Size size = contentSize();
    return opacity > 0 && size.width != 0 && size.height != 0 ? texture_.get() : nullptr;
}

}  // namespace engine
