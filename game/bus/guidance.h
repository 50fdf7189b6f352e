#pragma once
// The HUD's guidance: how far the next stop of the level is and which way, written each frame on
// this object's text ("Next stop 240 m"), with an arrow icon turned towards it, and a small map of
// the level's route (north up) with the bus and that stop on it. The next stop is the nearest
// live stop or goal zone of the level: later ones wait in hidden stages, a stop that has served
// loses its collider or its object.
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/render.h"
#include "platform/core/behaviour.h"

namespace game {

class GameManager;

class Guidance : public engine::Behaviour {
public:
    engine::Ref<GameManager> manager; // its bus, and the chosen level's root with the zones
    engine::Ref<engine::UiRect> arrow;
    // The map: its panel, the dots the route is drawn with (spread along it), the bus and the
    // stop. Each marker is placed on the panel by its offset; without a panel there is no map.
    engine::Ref<engine::UiRect> map;
    engine::Refs<engine::Object> mapDots;
    engine::Ref<engine::UiRect> mapBus;
    engine::Ref<engine::UiRect> mapStop;

    void start() override;
    void update() override;

    static void describe(engine::Schema<Guidance>& s);

    // What the text says of a zone at this distance, and the arrow for a bearing (degrees, 0
    // ahead, positive to the right).
    static std::string line(std::string_view tag, double metres);
    static const char* arrow_for(double bearing);

private:
    void draw_route();
    void mark(engine::UiRect& marker, engine::Vec3 at) const;

    engine::Ref<engine::Object> bus_;
    std::vector<engine::Ref<engine::Object>> zones_;
    // World x, z to the map's reference pixels: centre and scale.
    double map_x_ = 0, map_z_ = 0, map_scale_ = 0;
};

} // namespace game
