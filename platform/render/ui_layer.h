#pragma once
// The 2D layer, drawn with Dear ImGui over the 3D view: every live UI rect of the scene at its
// place (backgrounds, labels, icons, sliders, the driving controls of the chosen scheme), the
// advert placeholders, the interstitial overlay and the key help. It only draws what platform/ui
// laid out: presses are platform/ui's business.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/layout.h"

union SDL_Event;
struct SDL_Window;
struct ImFont;
struct ImDrawList;
struct ImDrawCmd;

namespace engine {

class UiInput;
class World;
struct UiState;

class UiLayer {
public:
    UiLayer(SDL_Window* window, void* gl_context, const char* glsl_version);
    ~UiLayer();
    UiLayer(const UiLayer&) = delete;
    UiLayer& operator=(const UiLayer&) = delete;

    void process_event(const SDL_Event& e);
    // `items`: the UI's layout on its screen (the window's size in points). Items before `first`
    // are hidden under an opaque full-screen one and skipped; `first` itself is drawn without its
    // background when `first_filled` (the screen was cleared to its colour).
    // `picture`: the texture of a mirror's picture by its name, 0 where there is none.
    using Pictures = std::function<unsigned(std::string_view)>;
    void draw(World& world, const std::vector<UiItem>& items, std::size_t first, bool first_filled,
              const UiInput& ui, const Pictures& picture);

private:
    void draw_item(World& world, const UiItem& item, const UiState& state, double scale, bool background,
                   const Pictures& picture);
    void draw_ads(World& world, Vec2 screen, double scale);
    void draw_help(const std::vector<std::string>& lines, Vec2 screen);
    // Most of the UI is flat colour, which ImGui draws with its font texture all the same (a flat
    // shape reads the atlas's white texels): a software renderer pays a filtered read for every
    // pixel. So the runs of flat triangles in ImGui's draw lists are drawn, in their place in the
    // order, by a program of ours that reads no texture.
    struct FlatRun {
        unsigned first, count; // in the draw list's index buffer
        float clip[4];         // ImGui's clip rect: x0, y0, x1, y1
    };
    void split_flat_runs();
    static void draw_flat(const ImDrawList* list, const ImDrawCmd* cmd);
    std::vector<FlatRun> flat_runs_;
    ImFont* font_ = nullptr;
    ImFont* small_ = nullptr;
    std::set<std::string> warned_;
};

} // namespace engine
