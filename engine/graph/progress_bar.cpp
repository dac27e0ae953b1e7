#include "engine/graph/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace engine {

ProgressBar::ProgressBar(const std::string& imageFile)
    : ProgressBar(engine::textures().get(imageFile)) {}  // the cache logs a missing file

ProgressBar::ProgressBar(std::shared_ptr<Texture> texture) : ProgressBar() {
    texture_ = std::move(texture);
    setContentSize(texture_ ? texture_->size() : Size{});
}

ProgressBar::ProgressBar() {
    setAnchor({0.5f, 0.5f});
}

ProgressBar::~ProgressBar() = default;

void ProgressBar::setPercentage(float percent) {
    // NaN would poison every later fill: treat it as empty.
    percentage_ = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
}

void ProgressBar::draw(Renderer& renderer, const Affine& world, float opacity) const {
    if (!texture_ || percentage_ <= 0) return;
    const Size image = texture_->size();
    const Size content = contentSize();
    const float part = percentage_ / 100.0f;
    // Source in image pixels (origin top-left), destination in local units (origin bottom-left):
    // both keep their full height, so the bar is anchored at its left middle and grows rightwards.
    const Rect src{{0, 0}, {image.width * part, image.height}};
    const Rect dest{{0, 0}, {content.width * part, content.height}};
    renderer.drawImage(*texture_, src, dest, world, opacity);
}

const Texture* ProgressBar::pictureToDraw(float opacity) const {
    const Size size = contentSize();
    return opacity > 0 && percentage_ > 0 && size.width != 0 && size.height != 0 ? texture_.get()
                                                                                 : nullptr;
}

}  // namespace engine
