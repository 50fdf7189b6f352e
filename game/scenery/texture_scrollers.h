#pragma once
#include "platform/components/render.h"
#include "platform/core/behaviour.h"

namespace game {

// Scrolls the main texture of the own renderer with the game time since start.
class ScrollUV : public engine::Behaviour {
public:
    double scrollSpeed_X = 0.5; // texture units per second
    double scrollSpeed_Y = 0.5;

    void update() override;

    static void describe(engine::Schema<ScrollUV>& s) {
        s.field("scrollSpeed_X", &ScrollUV::scrollSpeed_X);
        s.field("scrollSpeed_Y", &ScrollUV::scrollSpeed_Y);
    }

private:
    engine::Ref<engine::Renderer> renderer_; // the own renderer, looked for again once gone
};

// Accumulates a texture offset every frame and shows it while the renderer is enabled.
class Animationtexture : public engine::Behaviour {
public:
    engine::Vec2 Animationspeed{-0.5, 0}; // texture units per second
    engine::Vec2 uvOffset;

    void late_update() override;

    static void describe(engine::Schema<Animationtexture>& s) {
        s.field("Animationspeed", &Animationtexture::Animationspeed);
        s.field("uvOffset", &Animationtexture::uvOffset);
    }

private:
    engine::Ref<engine::Renderer> renderer_; // as ScrollUV's
};

} // namespace game
