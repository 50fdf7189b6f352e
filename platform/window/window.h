#pragma once
// The game's window: SDL2 with an OpenGL ES 3.0 context, or desktop OpenGL 3.3 core where ES is
// not offered. Resizable, high-DPI aware, vsync when the driver allows.
#include <string>

struct SDL_Window;

namespace engine {

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
    std::string title = "Bus Driver";
};

class Window {
public:
    // Throws std::runtime_error with one line: what was tried and what failed.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    void* gl_context() const { return context_; }
    bool gles() const { return gles_; }
    // "#version 300 es" or "#version 330 core": the first line of every shader.
    const char* glsl_version() const { return gles_ ? "#version 300 es" : "#version 330 core"; }
    const std::string& description() const { return description_; }

    // In window points (what the UI and the mouse use) and in pixels (what GL draws).
    void size(int& w, int& h) const;
    void drawable_size(int& w, int& h) const;
    void swap();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
    std::string description_;
};

} // namespace engine
