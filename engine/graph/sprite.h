// Sprite: a node that shows an image file, its content size the image's size.
//
//   auto s = std::make_unique<engine::Sprite>("home.png");   // anchor at the centre
//   s->setImage("next.png");                        // new picture, new content size
// A missing image gives a sprite without picture and size zero (one log line names the file).
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/graph/node.h"
#include "engine/render/renderer.h"

namespace engine {

class Sprite : public Node {
public:
    Sprite();
    // From a file name resolved through Files (bare or with a folder part).
    explicit Sprite(const std::string& file);
    explicit Sprite(std::shared_ptr<Texture> texture);
    ~Sprite() override;

    void setImage(const std::string& file);
    void setTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const std::string& imageName() const { return imageName_; }
    void setBlend(BlendMode blend) { blend_ = blend; }

    void draw(Renderer& renderer, const Affine& world, float opacity) const override;
    const Texture* pictureToDraw(float opacity) const override;

private:
    std::shared_ptr<Texture> texture_;
    std::string imageName_;
    BlendMode blend_ = BlendMode::Normal;
};

}  // namespace engine
