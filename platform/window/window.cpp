/*
 * Opens one SDL window with a GL context and owns both until destruction. The constructor passes
 * gates in order: a display to use, SDL starting, a video driver that shows something, then the
 * first of two context kinds whose GL functions load. A failed gate undoes what was started before
 * it throws, because the destructor does not run for an object whose constructor threw. After
 * that, sizes and buffer swaps pass to SDL with the stored window.
 */
#include "platform/window/window.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>

#include "platform/render/gl.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Into out (size bytes): the unmasked renderer's name, or "" if the browser hides it.
EM_JS(void, busgame_browser_gpu, (char* out, int size), {
    var name = "";
    try {
        // Asked of a throwaway canvas, because a canvas keeps the first kind of context it is
        // given and the page's own must stay free for the window.
        var gl = document.createElement("canvas").getContext("webgl2");
        var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
        if (info) name = String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL) || "");
        // Browsers cap the number of live WebGL contexts, so the probe gives its own back at once.
        var lose = gl && gl.getExtension("WEBGL_lose_context");
        if (lose) lose.loseContext();
    } catch (e) {
    }
    stringToUTF8(name, out, size);
});
#endif

namespace engine {

namespace {

struct ContextKind {
    const char* name;
    int profile, major, minor;
};

} // namespace

Window::Window(const WindowOptions& o) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // fingers arrive as fingers, not as a mouse
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    // Gathered first because each "no display" error below quotes it.
    std::string tried = std::string("DISPLAY=") + (display ? display : "(unset)") +
                        ", WAYLAND_DISPLAY=" + (wayland ? wayland : "(unset)");
#ifdef __EMSCRIPTEN__
    bool chosen = true; // the page's canvas is the display
#else
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as no choice.
    bool chosen = asked && *asked;
#endif
    // Nothing to show a window on, and no driver asked for: said before SDL probes (and prints).
    if (!chosen && !(display && *display) && !(wayland && *wayland))
        throw std::runtime_error("no display: neither DISPLAY nor WAYLAND_DISPLAY is set (" + tried + ")");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        // Copied before SDL_Quit, since SDL_GetError points into SDL's own storage.
        std::string error = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("no display: SDL video could not start (" + tried + "): " + error);
    }
    // With no display SDL falls back to drivers that show nothing: a window nobody sees would
    // run for ever. Only someone who asks for one by SDL_VIDEODRIVER gets it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !chosen) {
        SDL_Quit();
        throw std::runtime_error("no display: SDL found only its \"" + std::string(driver) +
                                 "\" video driver, which shows nothing (" + tried + ")");
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    const ContextKind kinds[] = {{"OpenGL ES 3.0", SDL_GL_CONTEXT_PROFILE_ES, 3, 0},
                                 {"OpenGL 3.3 core", SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
    std::string failures;
    // The first kind that yields a context with its functions loaded ends the loop. The attributes
    // must be set before SDL_CreateWindow, because they shape the window's pixel format, so each
    // kind gets a new window.
    for (const ContextKind& k : kinds) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, k.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, k.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, k.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        if (o.samples > 1) {
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, o.samples);
        }
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                   o.height, flags);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        const char* missing = nullptr;
        // A context short of a GL function counts as a failed attempt. The function's name goes
        // into SDL's error text, where the line that extends failures picks it up like any other
        // SDL error.
        if (context_ && !gl::load(SDL_GL_GetProcAddress, &missing)) {
            SDL_GL_DeleteContext(context_);
            context_ = nullptr;
            SDL_SetError("%s is missing", missing);
        }
        if (context_) {
            gles_ = k.profile == SDL_GL_CONTEXT_PROFILE_ES;
            const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            description_ =
                std::string(k.name) + ": " + (version ? version : "?") + " on " + (renderer ? renderer : "?");
            std::string gpu = browser_gpu();
            if (!gpu.empty()) description_ += " (" + gpu + ")";
            // The count actually granted, which can differ from o.samples: 4 adds ", 4x
            // multisampled", while 0 or 1 adds nothing.
            int samples = 0;
            glGetIntegerv(GL_SAMPLES, &samples);
            if (samples > 1) description_ += ", " + std::to_string(samples) + "x multisampled";
            break;
        }
        failures += std::string(failures.empty() ? "" : "; ") + k.name + ": " + SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) {
        SDL_Quit();
        throw std::runtime_error("no OpenGL context: tried " + failures);
    }
    // Adaptive vsync first, then plain; a driver without either just runs free.
    if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
}

std::string Window::browser_gpu() {
#ifdef __EMSCRIPTEN__
    // The probe runs on the first call and its answer is kept for later ones. The buffer holds 255
    // bytes and a terminator; stringToUTF8 cuts a longer name to fit.
    static const std::string name = [] {
        char out[256] = "";
        busgame_browser_gpu(out, sizeof out);
        return std::string(out);
    }();
    return name;
#else
    return {};
#endif
}

// The context goes before the window it was made for, and SDL_Quit last, because both belong to
// the library it shuts down.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void Window::size(int& w, int& h) const {
    SDL_GetWindowSize(window_, &w, &h);
}

void Window::drawable_size(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window_, &w, &h);
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

} // namespace engine
