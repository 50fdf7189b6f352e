/*
 * Draws one frame from the world: the 3D view first, then the UI over it. Both work from a single
 * UI layout, which also tells whether the 3D view is hidden and which mirror pictures it needs.
 * Nothing is drawn until attach() has supplied the renderers and the target.
 */
#include "platform/render/render_system.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/draw/draw_list.h"
#include "platform/draw/mirrors.h"
#include "platform/draw/model_library.h"
#include "platform/render/gl.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/ui_layer.h"
#include "platform/ui/ui_input.h"

namespace engine {

RenderSystem::RenderSystem(World& world)
    : world_(world), models_(std::make_unique<ModelLibrary>(world.options().assets_dir / "models")),
      motion_(std::make_unique<FigureMotion>()), mirrors_(std::make_unique<MirrorSchedule>()) {}

// Defined here because the header only forward-declares the types its unique_ptrs delete.
RenderSystem::~RenderSystem() = default;

// The pointers are borrowed: scene and ui must outlive the last render().
void RenderSystem::attach(SceneRenderer* scene, UiLayer* ui, Target target) {
    scene_ = scene;
    ui_ = ui;
    target_ = std::move(target);
}

void RenderSystem::render() {
    drew_ = false;
    int w = 0, h = 0;
    if (!scene_ || !ui_ || !target_ || !target_(w, h)) return;
    if (w <= 0 || h <= 0) return;
    const UiInput& ui = world_.system<UiInput>();
    auto items = ui.layout();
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
        // The frame number and last_time_ advance only when the 3D view is drawn, so time spent
        // under a cover leaves no gap in the count and falls into the next step. A clock set back
        // gives a step of 0.
        ModelContext models{*models_, *motion_, std::max(0.0, now - last_time_),
                            ++frame_, {},       mirrors_.get()};
        last_time_ = now;
        for (const UiItem& item : items)
            if (!item.rect->picture.empty()) models.mirrors_shown.push_back(item.rect->picture);
        DrawList list = build_draw_list(world_, double(w) / double(h), warned_, &models);
        drawn_ = list.drawn;
        scene_->draw(list, w, h, world_.clock().time(), scale_);
    }
    // Under a cover the mirrors were not redrawn, so their names give texture 0 rather than an old
    // picture.
    ui_->draw(world_, items, std::size_t(std::max(cover, 0)), cover >= 0, ui, [&](std::string_view name) {
        return cover >= 0 ? 0u : unsigned(scene_->mirror_texture(name));
    });
    drew_ = true;
}

} // namespace engine
