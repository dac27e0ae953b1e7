// FirstScene: the scene the launch runs first until the title screen joins the game: a bare layer
// with the sound button, built like every scene (set-up may fail; the factory then yields null).
#pragma once

#include <memory>
#include <string_view>

#include "common/music.h"
#include "engine/scene.h"

class FirstScene : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene();
    bool init() override;
    std::string_view className() const override { return "FirstScene"; }

private:
    Music music_;
};
