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
    // Samples of the window's own framebuffer (0: one, no multisampling). A browser resolves its
    // multisampled canvas in the tile memory of a phone's GPU, almost for nothing.
    int samples = 0;
    std::string title = "Bus Driver";
};

class Window {
public:
    // Throws std::runtime_error with one line: what was tried and what failed.
    explicit Window(const WindowOptions& options);
    // In a browser, the GPU's name the page's WebGL hides (WEBGL_debug_renderer_info, asked of a
    // context of its own, before the window's exists); empty elsewhere or if the browser will not
    // tell. On a desktop the window's description names the GL.
    static std::string browser_gpu();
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
