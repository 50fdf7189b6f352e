/*
 * Swaps still figures for walking ones without a visible jump: each walker takes the position,
 * rotation and looks of a figure that waited or sat there, and starts its path anew. Both walks
 * first collect the figures to replace, then pair them in order with the children of the group
 * that have a WaypointFollower; other children are passed over. The groups themselves are not
 * shown here, which is left to the caller.
 */
#include "game/bus/boarding.h"

#include <algorithm>
#include <vector>

#include "game/bus/road.h"
#include "platform/components/motion.h"
#include "platform/components/render.h"

namespace game {

namespace {

// The search ends at a tagged group: its direct children with a Model are the riders, and nothing
// deeper is looked at.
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

// A figure counts as seated in two cases: it holds the "sit" clip, or its model sits at the end of
// a walk and that walk has finished. A boarder still on the way is not taken.
bool seated(const engine::Object& figure) {
    auto look = figure.get_component<engine::Model>();
    if (!look) return false;
    if (look->clip == "sit" && look->hold) return true;
    auto walk = figure.get_component<engine::WaypointFollower>();
    return look->sits && walk && walk->finished();
}

void collect_seated(engine::Object& o, const engine::Object& skip, std::vector<engine::Object*>& out) {
    for (engine::Object* c : o.children()) {
        // The leaving group may itself lie within the bus; without this test its own walkers could
        // be collected as riders.
        if (c == &skip || !c->active_self()) continue;
        if (seated(*c))
            out.push_back(c);
        else
            collect_seated(*c, skip, out);
    }
}

void take_looks(engine::Object& walker, const engine::Object& from) {
    auto look = walker.get_component<engine::Model>();
    auto was = from.get_component<engine::Model>();
    if (!look || !was) return;
    look->model = was->model;
    look->scale = was->scale;
    look->paint = was->paint;
    look->paint_material = was->paint_material;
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
        take_looks(*walker, from);
    }
}

void walk_from_seats(engine::Object& leaving, engine::Object& bus) {
    if (!bus.active_in_hierarchy()) return;
    std::vector<engine::Object*> riders;
    collect_seated(bus, leaving, riders);
    const engine::Vec3 ahead = bus.rotation() * engine::Vec3{0, 0, 1};
    // Signed distance ahead of the bus's origin, so a seat at 3 comes before one at -2. The stable
    // sort keeps the tree order for seats level with each other.
    auto along = [&](const engine::Object* o) { return engine::dot(o->position() - bus.position(), ahead); };
    std::stable_sort(riders.begin(), riders.end(),
                     [&](const engine::Object* a, const engine::Object* b) { return along(a) > along(b); });
    std::size_t next = 0;
    for (engine::Object* walker : leaving.children()) {
        auto walk = walker->get_component<engine::WaypointFollower>();
        if (!walk) continue;
        if (next == riders.size()) break;
        engine::Object& from = *riders[next++];
        // Only the part along the bus changes: with the aisle point at 1 and the seat at 4, the
        // point moves 3 forward and keeps its sideways place and height.
        if (engine::Object* path = walk->path.get(); path && path->child_count() > 0) {
            engine::Object& aisle = path->child(0);
            aisle.set_position(aisle.position() +
                               ahead * engine::dot(from.position() - aisle.position(), ahead));
        }
        walker->set_position(from.position());
        walker->set_rotation(from.rotation());
        walk->restart();
        take_looks(*walker, from);
        from.set_active(false);
    }
}

void show_seated(engine::Object& seated) {
    for (engine::Object* c : seated.children())
        c->set_active(true);
    seated.set_active(true);
}

} // namespace game
