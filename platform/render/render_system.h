#pragma once
// Rendering as the engine's frame step 8: reads the world after the frame and draws the 3D view
// and the UI that platform/ui laid out into the back buffer. The window loop swaps.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/core/system.h"

namespace engine {

class FigureMotion;
class MirrorSchedule;
class ModelLibrary;
class SceneRenderer;
class UiLayer;
class World;

class RenderSystem : public System {
public:
    // The size in pixels to draw at this frame; false: nothing to draw into (minimised).
    using Target = std::function<bool(int& w, int& h)>;

    explicit RenderSystem(World& world);
    ~RenderSystem() override;
    void attach(SceneRenderer* scene, UiLayer* ui, Target target);
    void render() override;
    // The 3D view's share of the window's size in each direction (0.25..1).
    void set_render_scale(double s) { scale_ = s; }
    bool drew() const { return drew_; } // this frame
    int shapes_drawn() const { return drawn_; }

private:
    World& world_;
    SceneRenderer* scene_ = nullptr;
    UiLayer* ui_ = nullptr;
    Target target_;
    std::set<std::string> warned_;
    bool drew_ = false;
    double scale_ = 1;
    int drawn_ = 0;
    // Made with the system, filled on first draw: a run that never draws never reads a model.
    std::unique_ptr<ModelLibrary> models_;
    std::unique_ptr<FigureMotion> motion_;
    std::unique_ptr<MirrorSchedule> mirrors_;
    double last_time_ = 0;
    std::uint64_t frame_ = 0;
};

} // namespace engine
