#include "platform/render/render_system.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/render/gl.h"
#include "platform/render/model_library.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/ui_layer.h"
#include "platform/window/window.h"
#include "platform/window/window_input.h"

namespace engine {

RenderSystem::RenderSystem(World& world)
    : world_(world), models_(std::make_unique<ModelLibrary>(world.options().assets_dir / "models")),
      motion_(std::make_unique<FigureMotion>()) {}

RenderSystem::~RenderSystem() = default;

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
    auto items = input_->layout();
    int cover = covering_item(items);
    if (cover >= 0) {
        // An opaque full-screen rect (a menu's background, a loading screen) hides the 3D view
        // and everything under it: clear to its colour instead of drawing them.
        Vec3 c = items[std::size_t(cover)].rect->color;
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(float(c.x), float(c.y), float(c.z), 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawn_ = 0;
    } else {
        double now = world_.clock().time();
        ModelContext models{*models_, *motion_, std::max(0.0, now - last_time_), ++frame_};
        last_time_ = now;
        DrawList list = build_draw_list(world_, double(w) / double(h), warned_, &models);
        drawn_ = list.drawn;
        scene_->draw(list, w, h, world_.clock().time(), scale_);
    }
    ui_->draw(world_, items, std::size_t(std::max(cover, 0)), cover >= 0, *state_, input_->screen());
    drew_ = true;
}

} // namespace engine
