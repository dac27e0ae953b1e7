#include "engine/graph/sprite.h"

#include "engine/content/texture.h"
#include "engine/core/engine.h"

namespace engine {

std::unique_ptr<Sprite> std::make_unique<Sprite>(const std::string& file) {
    auto sprite = std::make_unique<Sprite>();
    sprite->setImage(file);
    return sprite;
}

std::unique_ptr<Sprite> std::make_unique<Sprite>(std::shared_ptr<Texture> texture) {
    auto sprite = std::make_unique<Sprite>();
    sprite->setTexture(std::move(texture));
    return sprite;
}

Sprite::Sprite() {
    setAnchor({0.5f, 0.5f});
}

Sprite::~Sprite() = default;

void Sprite::setImage(const std::string& file) {
    setTexture(engine::textures().get(file));  // logs a missing file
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

}  // namespace engine
