#include "game/bus/guidance.h"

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

void collect(engine::Object& o, std::vector<engine::Ref<engine::Object>>& out) {
    for (std::string_view tag : kStops)
        if (o.compare_tag(tag)) out.emplace_back(o);
    for (engine::Object* c : o.children())
        collect(*c, out);
}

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
}

std::string Guidance::line(std::string_view tag, double metres) {
    const char* what = tag == road::kGoal ? "Goal" : tag == road::kDrop ? "Drop-off" : "Next stop";
    // Rounded to tens far off, to metres near.
    long m = metres >= 100 ? std::lround(metres / 10) * 10 : std::lround(metres);
    return std::string(what) + " " + std::to_string(m) + " m";
}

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
        if (!z || !serving(*z)) continue;
        engine::Vec3 d = z->position() - at;
        double dist = std::hypot(d.x, d.z);
        if (!next || dist < best) next = z, best = dist;
    }
    if (!next) {
        text->text.clear();
        if (arrow) arrow->icon.clear();
        return;
    }
    text->text = line(next->tag(), best);
    if (!arrow) return;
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
}

} // namespace game
