/*
 * Empties SDL's event queue once per input step and turns each event into calls on UiInput, after
 * the UI layer, if there is one, has seen it. Injected input is pushed onto the same queue, so it
 * takes effect at a later step and follows the same path as real input. attach supplies the window
 * whose size scales finger positions; without a window a step does nothing. The object also owns
 * the open controllers, which detach closes.
 */
#include "platform/window/window_input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/key_map.h"
#include "platform/render/ui_layer.h"
#include "platform/services/device.h"
#include "platform/ui/ui_input.h"
#include "platform/window/window.h"

namespace engine {

namespace {

// SDL's "Left Shift" becomes "left shift". The lambda takes unsigned char because std::tolower is
// undefined for negative values, which the bytes of non-ASCII key names can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

} // namespace

WindowInput::~WindowInput() {
    detach();
}

// Can be called twice: the emptied map means the destructor closes no controller again after an
// explicit detach.
void WindowInput::detach() {
    for (auto& [id, pad] : pads_)
        SDL_GameControllerClose(pad);
    pads_.clear();
    window_ = nullptr;
    layer_ = nullptr;
}

void WindowInput::attach(Window* window, UiLayer* layer) {
    window_ = window;
    layer_ = layer;
    if (window_) ui().set_screen(screen());
}

UiInput& WindowInput::ui() const {
    return world_.system<UiInput>();
}

// Each side is at least 1, even with no window, because inject_finger divides by it.
Vec2 WindowInput::screen() const {
    int w = 1, h = 1;
    if (window_) window_->size(w, h);
    return {double(std::max(w, 1)), double(std::max(h, 1))};
}

void WindowInput::input_step() {
    if (!window_) return;
    UiInput& ui = this->ui();
    ui.set_screen(screen());
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The queue is still drained while the game is not fed, so input from that time is not
        // delivered later, when feeding is turned on again.
        if (!feed_game_) {
            if (e.type == SDL_QUIT) quit_ = true;
            continue;
        }
        if (layer_) layer_->process_event(e);
        handle(e);
    }
    if (!feed_game_) return;
    ui.update_input();
    // The two sides have opposite senses, so equal means wrong: if the screen must stay awake and
    // the screen saver is enabled, both are true and it gets disabled. Once they differ, SDL is
    // left alone.
    if (world_.device().screen_never_sleeps() == SDL_IsScreenSaverEnabled()) {
        if (world_.device().screen_never_sleeps())
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
}

void WindowInput::handle(const SDL_Event& e) {
    Vec2 s = screen();
    UiInput& ui = this->ui();
    switch (e.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised_ = true;
            // Minimising can bring both events; the flag lets only the first one run lose_focus
            // until focus returns.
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
        // Auto-repeat is dropped, so a held key is one press and one release.
        if (!e.key.repeat) ui.key(lower(SDL_GetKeyName(e.key.keysym.sym)), e.type == SDL_KEYDOWN);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device "which" is a device index, but for a removed one it is the instance
        // id. The map is therefore keyed by instance id, so that removal finds its entry.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
            pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
            // A button held while the controller is unplugged would get no release event of its
            // own.
            ui.release_all();
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const char* n = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button)))
            ui.key(std::string("pad:") + n, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERAXISMOTION: {
        // Full right is 1.0. The stick reads 0 up to a raw value of 4915 (0.14999) and passes
        // unscaled from 4916 (0.15003). A trigger counts as pressed from 9831, just above 0.3 of
        // its travel.
        double v = e.caxis.value / 32767.0;
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) ui.set_stick(std::abs(v) < 0.15 ? 0 : v);
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) ui.key("pad:righttrigger", v > 0.3);
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) ui.key("pad:lefttrigger", v > 0.3);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        // Mouse events that SDL makes out of touches are skipped, since the finger cases below
        // already deliver those touches.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            ui.pointer_down(UiInput::kMouse, {double(e.button.x), double(e.button.y)});
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && ui.pointer_held(UiInput::kMouse))
            ui.pointer_move(UiInput::kMouse, {double(e.motion.x), double(e.motion.y)});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            ui.pointer_up(UiInput::kMouse, {double(e.button.x), double(e.button.y)});
        break;
    case SDL_FINGERDOWN:
        // SDL gives finger positions as fractions of the window: 0.25 across a width of 1280 is
        // 320 points.
        ui.pointer_down(e.tfinger.fingerId, {e.tfinger.x * s.x, e.tfinger.y * s.y});
        break;
    case SDL_FINGERMOTION:
        ui.pointer_move(e.tfinger.fingerId, {e.tfinger.x * s.x, e.tfinger.y * s.y});
        break;
    case SDL_FINGERUP:
        ui.pointer_up(e.tfinger.fingerId, {e.tfinger.x * s.x, e.tfinger.y * s.y});
        break;
    default:
        break;
    }
}

void WindowInput::lose_focus() {
    // Let go of everything and do what the game does when the player looks away.
    UiInput& ui = this->ui();
    ui.release_all();
    if (pause_on_focus_loss_ && ui.key_map()) ui.press_ops(ui.key_map()->focus_lost_ops);
}

// False means SDL knows no key of that name, and nothing is queued. The zeroed event leaves repeat
// at 0, so handle does not drop it as auto-repeat.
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
    // The motion goes first, so whoever tracks the pointer has it at the spot before the button
    // changes. Its "which" stays 0, which passes handle's filter for touch-made mouse events.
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
    // The inverse of what handle does: 320 points in a width of 1280 become 0.25.
    e.tfinger.x = float(p.x / s.x);
    e.tfinger.y = float(p.y / s.y);
    e.tfinger.pressure = down ? 1.0f : 0.0f;
    e.tfinger.windowID = window_ ? SDL_GetWindowID(window_->sdl()) : 0;
    SDL_PushEvent(&e);
}

} // namespace engine
