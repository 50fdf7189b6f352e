/*
 * Gathers a scene's cameras and buttons, one entry per binding, in a single walk of the object
 * tree, then answers questions about them against the UI layout. scan() comes first for a new
 * scene, and look() before each round of questions. The layout is fetched by the first question
 * after a look and kept in items_, which can_press() and press() share.
 */
#include "game/autoplay/screen.h"

#include "platform/components/lights_camera.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_input.h"

namespace game {

using engine::Object;

// Resetting the whole object also empties bound_, whose indices point into the old buttons_, and
// world_, so items() stays empty until the next look().
void Screen::scan(engine::Scene& scene) {
    *this = {};
    for (Object* root : scene.roots())
        walk(*root);
}

void Screen::look(engine::World& world) {
    world_ = &world;
    laid_out_ = false;
}

const std::vector<engine::UiItem>& Screen::items() const {
    if (!laid_out_) {
        items_ = world_ ? world_->system<engine::UiInput>().layout() : std::vector<engine::UiItem>{};
        laid_out_ = true;
    }
    return items_;
}

const Screen::Press* Screen::find(const std::string& type, const std::string& op,
                                  std::optional<int> arg) const {
    for (auto& p : buttons_)
        if (p.type == type && p.op == op && p.button && (!arg || p.arg.i == *arg)) return &p;
    return nullptr;
}

const std::vector<std::size_t>& Screen::bound(const std::string& type, const std::string& op) const {
    // Map nodes stay put, so the returned reference survives later insertions, until the next
    // scan().
    auto [at, fresh] = bound_.try_emplace({type, op});
    if (fresh) {
        // "Load*" keeps the stem "Load" and matches ops that begin with it; a lone "*" matches
        // every op of the type.
        bool prefix = !op.empty() && op.back() == '*';
        std::string stem = prefix ? op.substr(0, op.size() - 1) : op;
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const Press& p = buttons_[i];
            if (p.type == type && (prefix ? p.op.rfind(stem, 0) == 0 : p.op == stem)) at->second.push_back(i);
        }
    }
    return at->second;
}

const Screen::Press* Screen::pressable(const std::string& type, const std::string& op) const {
    for (std::size_t i : bound(type, op))
        if (can_press(buttons_[i])) return &buttons_[i];
    return nullptr;
}

bool Screen::can_press(const Press& p) const {
    const engine::Button* b = p.button.get();
    // A button that is not live is in no layout.
    return b && b->live() && engine::reachable(items(), *b);
}

bool Screen::press(engine::World& world, const Press& p) const {
    const engine::Button* b = p.button.get();
    const engine::UiItem* item = b && b->live() ? engine::reachable(items(), *b) : nullptr;
    if (!item) return false;
    world.system<engine::UiInput>().click(item->box.center());
    return true;
}

bool Screen::story_view() const {
    for (auto& ref : cameras_)
        if (const engine::Camera* c = ref.get(); c && c->live() && c->priority > 0) return true;
    return false;
}

void Screen::walk(Object& o) {
    if (auto cam = o.get_component<engine::Camera>()) cameras_.push_back(cam);
    // A button with two bindings gets two entries, and one without bindings gets none.
    if (auto b = o.get_component<engine::Button>())
        for (auto& binding : b->bindings)
            buttons_.push_back({b, binding.type, binding.op, binding.arg});
    for (Object* c : o.children())
        walk(*c);
}

} // namespace game
