#pragma once
// The 2D layer, drawn with Dear ImGui over the 3D view: every live UI rect of the scene at its
// place (backgrounds, labels, icons, sliders, the driving controls of the chosen scheme), the
// advert placeholders, the interstitial overlay and the key help. It only draws: presses are the
// window input's business.
#include <set>
#include <string>
#include <vector>

#include "platform/render/ui_layout.h"

union SDL_Event;
struct SDL_Window;
struct ImFont;

namespace engine {

class World;

// What the input side tells the drawing.
struct UiState {
    std::set<const Object*> held; // buttons under a pressed pointer: drawn pressed
    bool help = false;
    bool interstitial = false; // an interstitial advert is up until the player closes it
};

class UiLayer {
public:
    UiLayer(SDL_Window* window, void* gl_context, const char* glsl_version);
    ~UiLayer();
    UiLayer(const UiLayer&) = delete;
    UiLayer& operator=(const UiLayer&) = delete;

    void process_event(const SDL_Event& e);
    // `screen`: the window's size in points (what the layout used).
    void draw(World& world, const std::vector<UiItem>& items, const UiState& state, Vec2 screen);

    // Where the interstitial's close button is.
    static ScreenRect interstitial_close(Vec2 screen);

private:
    void draw_item(World& world, const UiItem& item, const UiState& state, double scale);
    void draw_ads(World& world, Vec2 screen, double scale);
    void draw_help(Vec2 screen);
    ImFont* font_ = nullptr;
    ImFont* small_ = nullptr;
    std::set<std::string> warned_;
};

} // namespace engine
