#pragma once
// What autoplay sees of the current scene: its buttons with their bindings and the cameras (a
// story shot outranks the driving camera). Whether a button can be pressed is the UI's own
// answer, the one a finger on the middle of the button gets.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/ui/layout.h"

namespace engine {
class Button;
class Camera;
class World;
} // namespace engine

namespace game {

class Screen {
public:
    struct Press {
        engine::Ref<engine::Button> button;
        std::string type, op;
        engine::Arg arg;
    };

    // The buttons and cameras of a scene that has just arrived.
    void scan(engine::Scene& scene);
    // Looks at the UI as it stands now; presses are tested against that until the next look.
    // The layout is made by the first question that needs one: autoplay asks before it acts, and
    // a look at a screen without a live button to ask about costs nothing.
    void look(engine::World& world);

    // The first button bound to type.op (with that int argument), pressable or not.
    const Press* find(const std::string& type, const std::string& op, std::optional<int> arg = {}) const;
    // The first pressable button bound to type.op, or to any op starting with `op` and "*".
    const Press* pressable(const std::string& type, const std::string& op) const;
    // Every button bound so, pressable or not, in the order of buttons().
    const std::vector<std::size_t>& bound(const std::string& type, const std::string& op) const;
    // On screen, interactable, and what a finger on its middle reaches.
    bool can_press(const Press& p) const;
    // Taps the middle of its rect through the UI, as a finger does; false when it cannot be pressed.
    bool press(engine::World& world, const Press& p) const;
    bool story_view() const;
    const std::vector<Press>& buttons() const { return buttons_; }

private:
    void walk(engine::Object& o);
    const std::vector<engine::UiItem>& items() const;
    std::vector<Press> buttons_;
    std::vector<engine::Ref<engine::Camera>> cameras_;
    engine::World* world_ = nullptr;
    mutable std::vector<engine::UiItem> items_; // as of the last look, once laid out
    mutable bool laid_out_ = false;
    // For each (type, op) asked of pressable(): the buttons bound to it, in order; the bindings
    // of a scene do not change after its scan.
    mutable std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> bound_;
};

} // namespace game
