#include "game/scenery/texture_scrollers.h"

namespace game {

ENGINE_REGISTER(ScrollUV);
ENGINE_REGISTER(Animationtexture);

namespace {

// The object's renderer, kept between frames: looked up again while there is none (a missing
// renderer is still a missing reference) and in a copy made from a template, which starts with
// the original's.
engine::Renderer& own_renderer(const engine::Behaviour& b, engine::Ref<engine::Renderer>& kept) {
    engine::Renderer* r = kept.get();
    if (!r || &r->object() != &b.object()) kept = b.object().get_component<engine::Renderer>();
    return *kept;
}

} // namespace

void ScrollUV::update() {
    double t = clock().time();
    own_renderer(*this, renderer_).set_texture_offset(0, "_MainTex", {t * scrollSpeed_X, t * scrollSpeed_Y});
}

void Animationtexture::late_update() {
    // Keeps counting while hidden, so the texture has moved on when it shows again.
    uvOffset = uvOffset + Animationspeed * clock().delta_time();
    engine::Renderer& renderer = own_renderer(*this, renderer_);
    if (renderer.enabled()) renderer.set_texture_offset(0, "_MainTex", uvOffset);
}

} // namespace game
