#include "game/bus/boarding.h"

#include <vector>

#include "game/bus/road.h"
#include "platform/components/motion.h"
#include "platform/components/render.h"

namespace game {

namespace {

void collect_waiting(const engine::Object& o, std::vector<const engine::Object*>& out) {
    if (!o.active_in_hierarchy()) return; // gone already: nobody waits there now
    if (o.compare_tag(road::kWaiting)) {
        for (const engine::Object* figure : o.children())
            if (figure->get_component<engine::Model>()) out.push_back(figure);
        return;
    }
    for (const engine::Object* c : o.children())
        collect_waiting(*c, out);
}

} // namespace

void walk_from_waiting(engine::Object& boarding, const engine::Object& waiting) {
    std::vector<const engine::Object*> riders;
    collect_waiting(waiting, riders);
    std::size_t next = 0;
    for (engine::Object* walker : boarding.children()) {
        auto walk = walker->get_component<engine::WaypointFollower>();
        if (!walk) continue;
        if (next == riders.size()) {
            walker->set_active(false);
            continue;
        }
        const engine::Object& from = *riders[next++];
        walker->set_position(from.position());
        walker->set_rotation(from.rotation());
        walk->restart();
        auto look = walker->get_component<engine::Model>();
        auto was = from.get_component<engine::Model>();
        if (look && was) {
            look->model = was->model;
            look->scale = was->scale;
            look->paint = was->paint;
            look->paint_material = was->paint_material;
        }
    }
}

} // namespace game
