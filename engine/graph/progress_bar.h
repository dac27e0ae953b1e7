// ProgressBar: a node that shows the left part of an image, a horizontal bar that fills from the
// left (a loading bar). The bar grows only in width; its height stays the image's.
//
//   auto* bar = layer->addChild(std::make_unique<engine::ProgressBar>("loadingBar.png"));
//   bar->setPercentage(40);                                   // the left 40 % shows
//   bar->run(engine::progressTo(2.0f, 100));   // fills on to 100 % (actions.h)
// Content size is the image's size; the anchor is the centre, as for a Sprite. A missing image
// gives a bar without picture and size zero (the texture cache logs one line naming the file).
// Percentages outside 0..100 are clamped. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/graph/node.h"

namespace engine {

class Texture;

class ProgressBar : public Node {
public:
    ProgressBar();
    // From an image file name resolved through Files (via TextureCache).
    explicit ProgressBar(const std::string& imageFile);
    // From a texture already loaded (null: a bar without picture).
    explicit ProgressBar(std::shared_ptr<Texture> texture);
    ~ProgressBar() override;

    // How much of the bar shows, 0..100 (0 when made).
    float percentage() const { return percentage_; }
    void setPercentage(float percent);
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    // Draws the left percentage of the image over the left part of the content rectangle.
    void draw(Renderer& renderer, const Affine& world, float opacity) const override;
    const Texture* pictureToDraw(float opacity) const override;

private:
    std::shared_ptr<Texture> texture_;
    float percentage_ = 0;
};

}  // namespace engine
