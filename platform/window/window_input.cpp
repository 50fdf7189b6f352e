#include "platform/window/window_input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/ui_layer.h"
#include "platform/services/device.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "platform/window/key_map.h"
#include "platform/window/window.h"

namespace engine {

namespace {

constexpr std::int64_t kMouse = -1;
// Unity-like mouse axes: a tenth of a unit per pixel of movement.
constexpr double kMouseAxisPerPixel = 0.1;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

} // namespace

WindowInput::~WindowInput() {
    detach();
}

void WindowInput::detach() {
    for (auto& [id, pad] : pads_)
        SDL_GameControllerClose(pad);
    pads_.clear();
    window_ = nullptr;
    ui_ = nullptr;
    state_ = nullptr;
}

void WindowInput::attach(Window* window, UiLayer* ui, UiState* state) {
    window_ = window;
    ui_ = ui;
    state_ = state;
}

Vec2 WindowInput::screen() const {
    int w = 1, h = 1;
    if (window_) window_->size(w, h);
    return {double(std::max(w, 1)), double(std::max(h, 1))};
}

std::vector<UiItem> WindowInput::layout() const {
    Scene* scene = world_.scene();
    if (!scene) return {};
    return layout_ui(*scene, screen(), world_.system<VehicleKit>().control_scheme());
}

Vec2 WindowInput::reference(Vec2 p) const {
    Vec2 s = screen();
    double k = ui_scale(s);
    return {p.x / k, (s.y - p.y) / k};
}

void WindowInput::input_step() {
    if (!window_) return;
    mouse_motion_ = {};
    std::vector<Touch> touches;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (!feed_game_) {
            if (e.type == SDL_QUIT) quit_ = true;
            continue;
        }
        if (ui_) ui_->process_event(e);
        handle(e);
    }
    if (!feed_game_) return;
    Input& in = world_.system<Input>();
    double h = 0, v = 0;
    for (auto& name : held_)
        if (const KeyAction* a = find_key_action(name)) {
            if (a->axis == "Horizontal") h += a->axis_sign;
            if (a->axis == "Vertical") v += a->axis_sign;
        }
    in.set_axis("Horizontal", std::clamp(h + stick_x_, -1.0, 1.0));
    in.set_axis("Tilt", std::clamp(h + stick_x_, -1.0, 1.0)); // a desktop has no tilt: the same steering
    in.set_axis("Vertical", std::clamp(v, -1.0, 1.0));
    in.set_axis("Mouse X", mouse_motion_.x * kMouseAxisPerPixel);
    in.set_axis("Mouse Y", -mouse_motion_.y * kMouseAxisPerPixel);
    for (auto& [id, p] : pointers_) {
        if (id == kMouse) continue;
        Vec2 now = reference(p.position), before = reference(p.last);
        touches.push_back({now, {now.x - before.x, now.y - before.y}});
        p.last = p.position;
    }
    in.set_touches(std::move(touches));
    in.set_mobile(touched_); // a touch screen in use: the game's touch gestures apply
    if (world_.device().screen_never_sleeps() == SDL_IsScreenSaverEnabled()) {
        if (world_.device().screen_never_sleeps())
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
}

void WindowInput::handle(const SDL_Event& e) {
    Vec2 s = screen();
    switch (e.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised_ = true;
            if (focused_) lose_focus();
            focused_ = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            minimised_ = false;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (!e.key.repeat) key(lower(SDL_GetKeyName(e.key.keysym.sym)), e.type == SDL_KEYDOWN);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
            pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
            release_all();
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const char* n = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button)))
            key(std::string("pad:") + n, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERAXISMOTION: {
        double v = e.caxis.value / 32767.0;
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick_x_ = std::abs(v) < 0.15 ? 0 : v;
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) key("pad:righttrigger", v > 0.3);
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) key("pad:lefttrigger", v > 0.3);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            pointer_down(kMouse, {double(e.button.x), double(e.button.y)});
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && pointers_.count(kMouse))
            pointer_move(kMouse, {double(e.motion.x), double(e.motion.y)});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            pointer_up(kMouse, {double(e.button.x), double(e.button.y)});
        break;
    case SDL_FINGERDOWN:
        touched_ = true;
        pointer_down(e.tfinger.fingerId, {e.tfinger.x * s.x, e.tfinger.y * s.y});
        break;
    case SDL_FINGERMOTION:
        pointer_move(e.tfinger.fingerId, {e.tfinger.x * s.x, e.tfinger.y * s.y});
        break;
    case SDL_FINGERUP:
        pointer_up(e.tfinger.fingerId, {e.tfinger.x * s.x, e.tfinger.y * s.y});
        break;
    default:
        break;
    }
}

void WindowInput::key(const std::string& name, bool down) {
    if (down == (held_.count(name) > 0)) return;
    if (down)
        held_.insert(name);
    else
        held_.erase(name);
    refresh_keys();
    if (!down) return;
    if (state_ && state_->interstitial) {
        if (name == "escape" || name == "return" || name == "pad:a" || name == "pad:b")
            state_->interstitial = false;
        return;
    }
    const KeyAction* a = find_key_action(name);
    if (!a) return;
    if (a->help && state_) state_->help = !state_->help;
    if (!a->press_ops.empty()) press_ops(a->press_ops);
}

void WindowInput::refresh_keys() {
    Input& in = world_.system<Input>();
    for (auto& k : input_keys_)
        in.set_key(k, false);
    input_keys_.clear();
    for (auto& name : held_) {
        input_keys_.insert(name);
        if (const KeyAction* a = find_key_action(name))
            for (auto& h : a->hold)
                input_keys_.insert(h);
    }
    for (auto& k : input_keys_)
        in.set_key(k, true);
}

void WindowInput::press_ops(const std::vector<std::string>& ops) {
    auto items = layout();
    if (const UiItem* item = button_for_ops(items, ops)) {
        Ref<Button> b(item->button);
        world_.post([b] {
            if (Button* button = b.get()) button->press();
        });
    }
}

void WindowInput::slide(const Pointer& ptr) {
    Object* o = ptr.target.get();
    if (!o) return;
    auto rect = o->get_component<UiRect>();
    if (!rect) return;
    ScreenRect box = place(*rect, screen());
    double t = box.w > 0 ? std::clamp((ptr.position.x - box.x) / box.w, 0.0, 1.0) : 0;
    Ref<Object> target = ptr.target;
    world_.post([target, t] {
        if (Object* obj = target.get())
            if (auto s = obj->get_component<Slider>())
                s->set_value(s->min_value + t * (s->max_value - s->min_value));
    });
}

void WindowInput::pointer_down(std::int64_t id, Vec2 p) {
    if (state_ && state_->interstitial) {
        if (UiLayer::interstitial_close(screen()).contains(p)) state_->interstitial = false;
        return;
    }
    Pointer ptr;
    ptr.position = ptr.last = p;
    auto items = layout();
    if (const UiItem* item = hit(items, p)) {
        ptr.target = Ref<Object>(item->object);
        if (item->control) {
            ptr.kind = Pointer::Kind::Control;
            Ref<Object> target = ptr.target;
            Vec2 at = reference(p);
            world_.post([this, target, at] {
                if (Object* o = target.get()) world_.system<Input>().pointer_down(*o, at);
            });
        } else if (item->slider) {
            ptr.kind = Pointer::Kind::Slider;
            slide(ptr);
        } else {
            ptr.kind = Pointer::Kind::Button;
            if (state_) state_->held.insert(item->object);
        }
    }
    pointers_[id] = ptr;
}

void WindowInput::pointer_move(std::int64_t id, Vec2 p) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer& ptr = it->second;
    if (id == kMouse && ptr.kind == Pointer::Kind::None)
        mouse_motion_ = mouse_motion_ + Vec2{p.x - ptr.position.x, p.y - ptr.position.y};
    ptr.position = p;
    if (ptr.kind == Pointer::Kind::Control) {
        Ref<Object> target = ptr.target;
        Vec2 at = reference(p);
        world_.post([this, target, at] {
            if (Object* o = target.get()) world_.system<Input>().drag(*o, at);
        });
    } else if (ptr.kind == Pointer::Kind::Slider) {
        slide(ptr);
    }
}

void WindowInput::pointer_up(std::int64_t id, Vec2 p) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer ptr = it->second;
    pointers_.erase(it);
    Ref<Object> target = ptr.target;
    if (ptr.kind == Pointer::Kind::Control) {
        Vec2 at = reference(p);
        world_.post([this, target, at] {
            if (Object* o = target.get()) world_.system<Input>().pointer_up(*o, at);
        });
    } else if (ptr.kind == Pointer::Kind::Button) {
        Object* o = target.get();
        if (state_ && o) state_->held.erase(o);
        // A press counts when the pointer comes up on the button it went down on.
        auto items = layout();
        const UiItem* item = hit(items, p);
        if (o && item && item->object == o && item->button) {
            Ref<Button> b(item->button);
            world_.post([b] {
                if (Button* button = b.get()) button->press();
            });
        }
    }
}

void WindowInput::release_all() {
    held_.clear();
    refresh_keys();
    stick_x_ = 0;
    std::vector<std::int64_t> ids;
    for (auto& [id, p] : pointers_)
        ids.push_back(id);
    for (auto id : ids) {
        Pointer& p = pointers_[id];
        p.kind = p.kind == Pointer::Kind::Button ? Pointer::Kind::None : p.kind; // no press on focus loss
        pointer_up(id, p.position);
    }
    if (state_) state_->held.clear();
}

void WindowInput::lose_focus() {
    // Let go of everything and pause the game the way the player would.
    release_all();
    if (pause_on_focus_loss_) press_ops({"pause"});
}

bool WindowInput::inject_key(const std::string& name, bool down) {
    SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
    if (k == SDLK_UNKNOWN) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = window_ ? SDL_GetWindowID(window_->sdl()) : 0;
    e.key.keysym.sym = k;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    SDL_PushEvent(&e);
    return true;
}

void WindowInput::inject_click(Vec2 p, bool down) {
    Uint32 id = window_ ? SDL_GetWindowID(window_->sdl()) : 0;
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.windowID = id;
    m.motion.x = int(std::lround(p.x));
    m.motion.y = int(std::lround(p.y));
    SDL_PushEvent(&m);
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = m.motion.x;
    e.button.y = m.motion.y;
    SDL_PushEvent(&e);
}

void WindowInput::inject_finger(std::int64_t finger, Vec2 p, bool down) {
    Vec2 s = screen();
    SDL_Event e{};
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = float(p.x / s.x);
    e.tfinger.y = float(p.y / s.y);
    e.tfinger.pressure = down ? 1.0f : 0.0f;
    e.tfinger.windowID = window_ ? SDL_GetWindowID(window_->sdl()) : 0;
    SDL_PushEvent(&e);
}

} // namespace engine
