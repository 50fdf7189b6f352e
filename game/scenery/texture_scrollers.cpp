#include "game/scenery/texture_scrollers.h"

namespace game {

ENGINE_REGISTER(ScrollUV);
ENGINE_REGISTER(Animationtexture);

void ScrollUV::update() {
    double t = clock().time();
    object().get_component<engine::Renderer>()->set_texture_offset(0, "_MainTex",
                                                                   {t * scrollSpeed_X, t * scrollSpeed_Y});
}

void Animationtexture::late_update() {
    // Keeps counting while hidden, so the texture has moved on when it shows again.
    uvOffset = uvOffset + Animationspeed * clock().delta_time();
    auto renderer = object().get_component<engine::Renderer>();
    if (renderer->enabled()) renderer->set_texture_offset(0, "_MainTex", uvOffset);
}

} // namespace game
