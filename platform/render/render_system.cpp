#include "platform/render/render_system.h"

#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/ui_layer.h"
#include "platform/window/window.h"
#include "platform/window/window_input.h"

namespace engine {

void RenderSystem::attach(Window* window, SceneRenderer* scene, UiLayer* ui, WindowInput* input,
                          const UiState* state) {
    window_ = window;
    scene_ = scene;
    ui_ = ui;
    input_ = input;
    state_ = state;
}

void RenderSystem::render() {
    drew_ = false;
    if (!window_ || !scene_ || !ui_ || (input_ && input_->minimised())) return;
    int w = 0, h = 0;
    window_->drawable_size(w, h);
    if (w <= 0 || h <= 0) return;
    DrawList list = build_draw_list(world_, double(w) / double(h), warned_);
    drawn_ = list.drawn;
    scene_->draw(list, w, h, world_.clock().time());
    ui_->draw(world_, input_->layout(), *state_, input_->screen());
    drew_ = true;
}

} // namespace engine
