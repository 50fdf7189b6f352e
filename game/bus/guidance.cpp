/*
 * Leads the driver to the nearest stop or goal zone that still serves, through a text, an arrow
 * icon and markers on a small map. start() collects the level's tagged zones once and, given a
 * map, fits the route into it; each update() picks the closest zone anew. mark() relies on the
 * centre and scale that draw_route() leaves behind. Distance and bearing are taken in the x, z
 * plane, so height does not count.
 */
#include "game/bus/guidance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/bus/road.h"
#include "game/level/game_manager.h"
#include "game/level_index.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace game {

ENGINE_REGISTER(Guidance);

namespace {

constexpr std::array kStops{road::kPick, road::kSecondPick, road::kDrop, road::kGoal};

// Zones are taken whether shown or not, since this runs once and hidden stages appear later;
// serving() sorts them out each frame.
void collect(engine::Object& o, std::vector<engine::Ref<engine::Object>>& out) {
    for (std::string_view tag : kStops)
        if (o.compare_tag(tag)) out.emplace_back(o);
    for (engine::Object* c : o.children())
        collect(*c, out);
}

// A zone without a BoxCollider serves for as long as it is shown.
bool serving(const engine::Object& zone) {
    if (!zone.active_in_hierarchy()) return false;
    auto box = zone.get_component<engine::BoxCollider>();
    return !box || box->enabled();
}

} // namespace

void Guidance::start() {
    zones_.clear();
    bus_ = manager->Player;
    collect(*manager->Levels[static_cast<std::size_t>(CurrentLevel::LevelNo)], zones_);
    if (map) draw_route();
}

// The route's waypoints, fitted into the panel with a margin, the dots spread along them.
void Guidance::draw_route() {
    engine::Object& root = *manager->Levels[static_cast<std::size_t>(CurrentLevel::LevelNo)];
    const engine::Object* route = root.find_child("Route");
    std::vector<engine::Vec3> points;
    if (route)
        for (const engine::Object* w : route->children())
            points.push_back(w->position());
    // Leaving here keeps map_scale_ at 0, which update() tests before it places the bus and stop
    // markers.
    if (points.empty()) return;
    double x0 = points[0].x, x1 = x0, z0 = points[0].z, z1 = z0;
    for (auto& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
    }
    constexpr double kMargin = 12;
    double room_x = std::max(1.0, map->size.x - 2 * kMargin),
           room_z = std::max(1.0, map->size.y - 2 * kMargin);
    // One scale for both axes keeps the route's shape, and the smaller ratio makes it fit. Room of
    // 200 by 100 for a route of 400 by 400 gives min(0.5, 0.25) = 0.25. The floor of 1.0 prevents
    // a division by zero when the route runs straight along an axis.
    map_scale_ = std::min(room_x / std::max(1.0, x1 - x0), room_z / std::max(1.0, z1 - z0));
    map_x_ = (x0 + x1) / 2, map_z_ = (z0 + z1) / 2;
    std::size_t n = static_cast<std::size_t>(mapDots.length());
    for (std::size_t i = 0; i < n; ++i) {
        // Spread by waypoint index: the waypoints lie closer in the bends, where dots help most.
        double t = n > 1 ? double(i) * double(points.size() - 1) / double(n - 1) : 0;
        // With 5 waypoints and 9 dots, dot 3 has t = 3 * 4 / 8 = 1.5: halfway between waypoints 1
        // and 2. The last dot falls on the last waypoint, where a and b are the same point.
        std::size_t k = std::min(points.size() - 1, static_cast<std::size_t>(t));
        engine::Vec3 a = points[k], b = points[std::min(points.size() - 1, k + 1)];
        double f = t - double(k);
        mark(*mapDots[i]->get_component<engine::UiRect>(), a + (b - a) * f);
    }
}

// The panel's offset places its pivot, so the centre is worked out from it: offset 10, pivot 0 and
// width 100 put the centre at 60, while a pivot of 0.5 leaves the offset as it is.
void Guidance::mark(engine::UiRect& marker, engine::Vec3 at) const {
    // The map's centre on the screen, then north up: +z is up the screen (y down).
    engine::Vec2 centre{map->offset.x + (0.5 - map->pivot.x) * map->size.x,
                        map->offset.y + (0.5 - map->pivot.y) * map->size.y};
    marker.anchor = map->anchor;
    marker.pivot = {0.5, 0.5};
    marker.offset = {centre.x + (at.x - map_x_) * map_scale_, centre.y - (at.z - map_z_) * map_scale_};
}

// 244 metres reads "240 m" and 87.4 reads "87 m". Any tag other than the goal and the drop-off
// reads as "Next stop".
std::string Guidance::line(std::string_view tag, double metres) {
    const char* what = tag == road::kGoal ? "Goal" : tag == road::kDrop ? "Drop-off" : "Next stop";
    // Rounded to tens far off, to metres near.
    long m = metres >= 100 ? std::lround(metres / 10) * 10 : std::lround(metres);
    return std::string(what) + " " + std::to_string(m) + " m";
}

// Both limits belong to up and down: 35 is still up, 36 to 144 point to a side, and -90 gives
// "arrow_left".
const char* Guidance::arrow_for(double bearing) {
    double a = std::abs(bearing);
    if (a <= 35) return "arrow_up";
    if (a >= 145) return "arrow_down";
    return bearing > 0 ? "arrow_right" : "arrow_left";
}

void Guidance::update() {
    auto* text = object().get_component<engine::Text>().get();
    if (!text || !bus_) return;
    engine::Vec3 at = bus_->position();
    const engine::Object* next = nullptr;
    double best = 0;
    for (auto& ref : zones_) {
        const engine::Object* z = ref.get();
        // Zones destroyed since start() come back as null and are skipped.
        if (!z || !serving(*z)) continue;
        engine::Vec3 d = z->position() - at;
        double dist = std::hypot(d.x, d.z);
        if (!next || dist < best) next = z, best = dist;
    }
    if (mapStop) mapStop->object().set_active(next != nullptr);
    if (!next) {
        text->text.clear();
        if (arrow) arrow->icon.clear();
        return;
    }
    text->text = line(next->tag(), best);
    if (map && map_scale_ > 0) {
        if (mapBus) mark(*mapBus, at);
        if (mapStop) mark(*mapStop, next->position());
    }
    if (!arrow) return;
    // The bearing is atan2 of the cross and dot products of the heading and the way to the stop.
    // Facing +z with the stop 10 to the +x side, these are 10 and 0, which gives 90 degrees and
    // "arrow_right".
    engine::Vec3 ahead = bus_->rotation() * engine::Vec3{0, 0, 1};
    engine::Vec3 d = next->position() - at;
    // +z ahead and +x right: a target to the right has a positive bearing.
    double bearing =
        std::atan2(ahead.z * d.x - ahead.x * d.z, ahead.x * d.x + ahead.z * d.z) * 180 / std::numbers::pi;
    arrow->icon = arrow_for(bearing);
}

void Guidance::describe(engine::Schema<Guidance>& s) {
    s.field("manager", &Guidance::manager);
    s.field("arrow", &Guidance::arrow);
    s.field("map", &Guidance::map);
    s.field("mapDots", &Guidance::mapDots);
    s.field("mapBus", &Guidance::mapBus);
    s.field("mapStop", &Guidance::mapStop);
}

} // namespace game
