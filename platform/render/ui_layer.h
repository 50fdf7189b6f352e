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
    // Full-screen panels are drawn by a flat-colour program of ours, called back in the UI's
    // draw order: ImGui's textured one costs a software renderer dearly over a whole screen.
    struct Panel {
        float r, g, b, a;
    };
    std::vector<Panel> panels_;
    unsigned panel_program_ = 0, panel_vao_ = 0;
    int panel_colour_ = -1;
    static void draw_panel(const ImDrawList* list, const ImDrawCmd* cmd);
    ImFont* font_ = nullptr;
    ImFont* small_ = nullptr;
    std::set<std::string> warned_;
};

} // namespace engine
