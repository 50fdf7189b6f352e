#include "platform/window/play.h"

#include <SDL.h>
#include <stb_image_write.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>

#include "platform/audio/sdl_audio.h"
#include "platform/automation/frame_stats.h"
#include "platform/automation/script.h"
#include "platform/components/audio.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/gl.h"
#include "platform/render/render_system.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/ui_layer.h"
#include "platform/services/ads.h"
#include "platform/services/device.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_input.h"
#include "platform/vehicle/vehicle.h"
#include "platform/window/window_input.h"

namespace engine {

namespace {

using WallClock = std::chrono::steady_clock;

// Frame times the game clock takes: a stall (a drag of the window, a slow load) counts as a
// tenth of a second so physics and timers do not leap.
constexpr double kMaxFrame = 0.1, kMinFrame = 0.0005;

// Beside each screenshot, where its buttons were (in the image's pixels), so a check can look at
// them: FILE.ui.json.
void write_ui_rects(const Window& window, const std::vector<UiItem>& items, const std::string& file) {
    int w = 0, h = 0, pw = 0, ph = 0;
    window.size(w, h);
    window.drawable_size(pw, ph);
    double kx = w > 0 ? double(pw) / w : 1, ky = h > 0 ? double(ph) / h : 1;
    std::ofstream out(file + ".ui.json");
    out << "{\"width\": " << pw << ", \"height\": " << ph << ", \"buttons\": [";
    bool first = true;
    for (const UiItem& item : items) {
        if (!item.button) continue;
        out << (first ? "\n" : ",\n") << "  {\"path\": \"" << item.object->path()
            << "\", \"x\": " << int(item.box.x * kx) << ", \"y\": " << int(item.box.y * ky)
            << ", \"w\": " << int(item.box.w * kx) << ", \"h\": " << int(item.box.h * ky) << "}";
        first = false;
    }
    out << "\n]}\n";
}

bool write_screenshot(const Window& window, const std::string& file, std::string& error) {
    int w = 0, h = 0;
    window.drawable_size(w, h);
    std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows go bottom up; a PNG's top down. Opaque, whatever the framebuffer's alpha holds.
    std::vector<unsigned char> flipped(pixels.size());
    std::size_t row = std::size_t(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(&pixels[std::size_t(h - 1 - y) * row], row, &flipped[std::size_t(y) * row]);
    for (std::size_t i = 3; i < flipped.size(); i += 4)
        flipped[i] = 255;
    // Encoded in memory and written here, so that a write that fails (a full disk) is seen.
    std::string png;
    auto append = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), std::size_t(size));
    };
    std::ofstream out;
    if (stbi_write_png_to_func(append, &png, w, h, 4, flipped.data(), int(row))) {
        out.open(file, std::ios::binary | std::ios::trunc);
        out.write(png.data(), std::streamsize(png.size()));
        out.close();
    }
    if (png.empty() || !out) {
        error = "cannot write " + file + (png.empty() ? "" : std::string(" (") + std::strerror(errno) + ")");
        return false;
    }
    return true;
}

struct Run {
    World& world;
    const PlayOptions& options;
    Window& window;
    WindowInput& input;
    std::vector<ScriptEvent> script;
    std::size_t next_event = 0;
    // Default-initialised: a Run is made from its first five.
    struct Release {
        double time;
        std::string key;
        bool click;
        Vec2 at;
        std::int64_t finger = -1; // a touch's finger
    };
    std::int64_t next_finger = 1;
    std::vector<Release> releases{};
    std::vector<std::pair<double, std::string>> shots{};
    std::vector<std::string> shots_now{};
    int measure_left = -1; // frames still to measure after a script's measure
    bool stop = false;
    bool measuring = false;
    double cpu_at_measure = 0, cpu_spent = 0; // the process's CPU time over the measured frames

    Vec2 to_points(double rx, double ry) const {
        Vec2 s = input.screen();
        double k = ui_scale(s);
        // Reference points keep their place relative to the middle of the screen.
        return {s.x / 2 + (rx - kReferenceWidth / 2) * k, s.y / 2 + (ry - kReferenceHeight / 2) * k};
    }

    void run_due(double now, std::vector<double>& frame_ms) {
        for (auto it = releases.begin(); it != releases.end();) {
            if (it->time <= now) {
                if (it->finger >= 0)
                    input.inject_finger(it->finger, it->at, false);
                else if (it->click)
                    input.inject_click(it->at, false);
                else
                    input.inject_key(it->key, false);
                it = releases.erase(it);
            } else {
                ++it;
            }
        }
        while (next_event < script.size() && script[next_event].time <= now) {
            const ScriptEvent& e = script[next_event++];
            switch (e.kind) {
            case ScriptEvent::Kind::Key:
            case ScriptEvent::Kind::Hold:
                if (!input.inject_key(e.name, true))
                    world.log().error("script: no key named \"" + e.name + "\"");
                else
                    releases.push_back(
                        {now + (e.kind == ScriptEvent::Kind::Key ? 0.1 : e.seconds), e.name, false, {}});
                break;
            case ScriptEvent::Kind::Click: {
                Vec2 p = to_points(e.x, e.y);
                input.inject_click(p, true);
                releases.push_back({now + 0.1, "", true, p});
                break;
            }
            case ScriptEvent::Kind::Touch: {
                Vec2 p = to_points(e.x, e.y);
                std::int64_t finger = next_finger++;
                input.inject_finger(finger, p, true);
                releases.push_back({now + e.seconds, "", false, p, finger});
                break;
            }
            case ScriptEvent::Kind::Tap: {
                auto items = world.system<UiInput>().layout();
                if (const UiItem* item = button_for_binding(items, e.name, e.arg)) {
                    Vec2 p = item->box.center();
                    input.inject_click(p, true);
                    releases.push_back({now + 0.1, "", true, p});
                } else {
                    world.log().error("script: no button to tap bound to " + e.name +
                                      (e.arg.empty() ? "" : "(" + e.arg + ")"));
                }
                break;
            }
            case ScriptEvent::Kind::Screenshot:
                shots_now.push_back(e.name);
                break;
            case ScriptEvent::Kind::Measure:
                frame_ms.clear();
                cpu_at_measure = process_cpu_ms();
                measure_left = e.frames;
                measuring = true;
                break;
            case ScriptEvent::Kind::Quit:
                stop = true;
                break;
            }
        }
        for (auto it = shots.begin(); it != shots.end();) {
            if (it->first <= now) {
                shots_now.push_back(it->second);
                it = shots.erase(it);
            } else {
                ++it;
            }
        }
    }
};

} // namespace

struct PlaySession::State {
    std::unique_ptr<Window> window;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<UiLayer> ui;
    UiInput* ui_input = nullptr;
    WindowInput* input = nullptr;
    RenderSystem* render = nullptr;
    std::unique_ptr<Run> run;
    std::vector<double> frame_ms;
    int frames = 0;
    int ads_seen = 0;
    WallClock::time_point last, start;
    bool drew = false;
    bool finished = false;
};

#ifdef __EMSCRIPTEN__
namespace {
// The page's UI input, for the page's own questions (web/shell.html).
UiInput* g_page_ui = nullptr;
} // namespace

// What can be pressed on screen now, in CSS pixels: the buttons with their bindings and the
// driving controls with their roles. What a test on the page taps.
extern "C" EMSCRIPTEN_KEEPALIVE const char* busgame_ui() {
    static const char* kRoles[] = {"throttle", "brake", "left", "right", "steer", "joystick", "reverse"};
    static std::string text;
    Value buttons = Value::array(), controls = Value::array();
    for (const UiItem& item : g_page_ui ? g_page_ui->layout() : std::vector<UiItem>()) {
        Value v = Value::object();
        v.set("path", item.object->path());
        v.set("x", item.box.x).set("y", item.box.y).set("w", item.box.w).set("h", item.box.h);
        if (item.control) {
            Value c = v;
            c.set("role", kRoles[int(item.control->role)]);
            controls.push_back(std::move(c));
        }
        if (item.button && item.button->interactable) {
            Value bindings = Value::array();
            for (auto& b : item.button->bindings)
                bindings.push_back(b.to_value());
            v.set("bindings", std::move(bindings));
            buttons.push_back(std::move(v));
        }
    }
    Value ui = Value::object();
    ui.set("buttons", std::move(buttons)).set("controls", std::move(controls));
    text = to_json(ui);
    return text.c_str();
}
#endif

PlaySession::PlaySession(World& world, const PlayOptions& options)
    : world_(world), options_(options), s_(std::make_unique<State>()) {}

PlaySession::~PlaySession() {
    if (s_->window && !s_->finished) finish();
}

bool PlaySession::start() {
    World& world = world_;
    const PlayOptions& options = options_;
    State& s = *s_;
    std::vector<ScriptEvent> script;
    if (!options.script.empty()) {
        try {
            script = read_script(options.script);
        } catch (const std::exception& e) {
            std::cerr << "busgame: " << e.what() << "\n";
            exit_code_ = 2;
            return false;
        }
    }
    // Anti-aliasing: auto turns it on unless the GL is a software one (there it costs a third of
    // the frame or more) or will not say what it is. In a browser the canvas itself is
    // multisampled, chosen before it exists; on a desktop the view's edges are smoothed by a pass
    // once the context tells what it runs on.
#ifdef __EMSCRIPTEN__
    const bool browser = true;
#else
    const bool browser = false;
#endif
    WindowOptions window_options = options.window;
    if (browser)
        window_options.samples = antialiasing_wanted(options.smooth_edges, Window::browser_gpu()) ? 4 : 0;
    try {
        s.window = std::make_unique<Window>(window_options);
    } catch (const std::exception& e) {
        std::cerr << "busgame: " << e.what() << "\n";
        exit_code_ = 1;
        return false;
    }
    world.log().info("window: " + s.window->description());
    try {
        s.scene = std::make_unique<SceneRenderer>(s.window->glsl_version());
        if (!browser) {
            s.scene->set_smoothing(antialiasing_wanted(options.smooth_edges, s.window->description()));
            s.scene->set_software(software_gl(s.window->description()));
        }
    } catch (const std::exception& e) {
        std::cerr << "busgame: no renderer on " << s.window->description() << ": " << e.what() << "\n";
        s.window.reset();
        exit_code_ = 1;
        return false;
    }
    s.ui = std::make_unique<UiLayer>(s.window->sdl(), s.window->gl_context(), s.window->glsl_version());
    // The systems the window's own systems reach for, made first: the world's frame walks its
    // list of systems and must not see it grow.
    world.system<Input>();
    world.system<VehicleKit>();
    UiInput& ui_input = world.system<UiInput>();
    s.ui_input = &ui_input;
    ui_input.set_key_map(options.keys);
    WindowInput& input = world.system<WindowInput>();
    s.input = &input;
    input.attach(s.window.get(), s.ui.get());
    input.set_pause_on_focus_loss(options.pause_on_focus_loss);
    RenderSystem& render = world.system<RenderSystem>();
    s.render = &render;
    render.attach(s.scene.get(), s.ui.get(), [in = &input, window = s.window.get()](int& w, int& h) {
        if (in->minimised()) return false;
        window->drawable_size(w, h);
        return true;
    });
    render.set_render_scale(options.render_scale);
    // The sound card; without one the game plays silent, with one log line.
    attach_sdl_audio(world, options.audio_driver, true);

    input.set_feed_game(!options.before_frame);
    if (options.before_frame) {
        // The replay loads what the recording loaded.
    } else if (!options.scene.empty()) {
        if (options.scene.ends_with(".json"))
            world.load_scene_file(options.scene);
        else
            world.load_scene(options.scene);
    } else if (!world.build_list().scenes.empty()) {
        world.load_scene(0);
    }

    s.run = std::make_unique<Run>(Run{world, options, *s.window, input, std::move(script)});
    s.run->shots = options.screenshots;
    s.ads_seen = world.ads() ? world.ads()->interstitials_shown() : 0;
    s.last = WallClock::now();
#ifdef __EMSCRIPTEN__
    g_page_ui = &ui_input;
#endif
    return true;
}

bool PlaySession::step() {
    World& world = world_;
    const PlayOptions& options = options_;
    State& s = *s_;
    Run& run = *s.run;
    if (run.stop) return false;
    s.start = WallClock::now();
    double dt = 1.0 / 60;
    if (s.frames > 0) dt = std::chrono::duration<double>(s.start - s.last).count();
    s.last = s.start;
    if (options.before_frame) {
        if (!options.before_frame()) {
            run.stop = true;
            return false;
        }
    } else {
        world.set_frame_time(std::clamp(dt, kMinFrame, kMaxFrame));
    }
    run.run_due(world.clock().real_time() + world.frame_time() / 1e9, s.frame_ms);

    world.frame();
    if (options.after_frame) options.after_frame();
    if (world.ads() && world.ads()->interstitials_shown() > s.ads_seen) {
        s.ads_seen = world.ads()->interstitials_shown();
        s.ui_input->state().interstitial = true;
    }
    s.drew = s.render->drew();
    if (s.drew) {
        for (auto& file : run.shots_now) {
            std::string error;
            if (write_screenshot(*s.window, file, error)) {
                write_ui_rects(*s.window, s.ui_input->layout(), file);
                world.log().info("screenshot " + file + " at " + std::to_string(world.clock().real_time()) +
                                 " s");
            } else {
                std::cerr << "busgame: " << error << "\n";
                exit_code_ = 1;
            }
        }
        run.shots_now.clear();
        s.window->swap();
    }
    ++s.frames;
    s.frame_ms.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - s.start).count());
    if (run.measuring && --run.measure_left <= 0) {
        run.stop = true;
        run.cpu_spent = process_cpu_ms() - run.cpu_at_measure;
    }
    if (options.frames > 0 && s.frames >= options.frames) run.stop = true;
    if (s.input->quit_requested() || world.device().quit_requested()) run.stop = true;
    return !run.stop;
}

void PlaySession::wait_for_next_frame() {
    if (!s_->drew) {
        SDL_Delay(30); // minimised: nothing to draw, keep the game ticking slowly
        return;
    }
    int target = world_.device().target_frame_rate();
    if (target > 0) {
        // Honour the game's frame-rate cap; the statistics keep the work, not the wait.
        double budget = 1.0 / target,
               spent = std::chrono::duration<double>(WallClock::now() - s_->start).count();
        if (spent < budget) SDL_Delay(Uint32((budget - spent) * 1000));
    }
}

int PlaySession::finish() {
    State& s = *s_;
    if (!s.window || s.finished) return exit_code_;
    s.finished = true;
    World& world = world_;
    // The world outlives the window: its systems let go of SDL and GL while they are still up.
    world.system<AudioSystem>().set_device(nullptr);
#ifdef __EMSCRIPTEN__
    g_page_ui = nullptr;
#endif
    s.input->detach();
    s.render->attach(nullptr, nullptr, nullptr);
    for (auto& [t, file] : s.run->shots)
        std::cerr << "busgame: screenshot " << file << " not taken: the run ended at "
                  << world.clock().real_time() << " s\n";
    if (!s.run->shots.empty()) exit_code_ = 1;
    if (options_.frame_stats || s.run->measuring) {
        std::cout << format_frame_stats(frame_stats(s.frame_ms));
        if (s.run->cpu_spent > 0 && !s.frame_ms.empty())
            std::cout << "  cpu " << std::fixed << std::setprecision(2)
                      << s.run->cpu_spent / double(s.frame_ms.size()) << " ms/frame";
        std::cout << "  peak rss " << int(peak_resident_mb()) << " MB  (" << s.window->description() << ", "
                  << s.render->shapes_drawn() << " shapes drawn)\n";
    }
    return exit_code_;
}

int play_in_window(World& world, const PlayOptions& options) {
    PlaySession session(world, options);
    if (!session.start()) return session.finish();
    while (session.step())
        session.wait_for_next_frame();
    return session.finish();
}

} // namespace engine
