// A renderer for tests that only look at what nodes draw: the frame calls do nothing.
#pragma once

#include "engine/render/renderer.h"
#include "engine/render/surface.h"

namespace testsupport {

class DrawOnlyRenderer : public engine::Renderer {
public:
    void beginFrame() override {}
    void fillScreen(engine::Color) override {}
    engine::Surface readPixels() const override { return {}; }
    void endFrame() override {}
};

}  // namespace testsupport
