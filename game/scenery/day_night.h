#pragma once
#include <span>

#include "platform/core/behaviour.h"

namespace game {

// The ambient day-and-night cycle: a stretch of day, a dusk ramp to the night sky with the night
// lights on, a stretch of night, a dawn ramp back to the day sky. Repeats while its object is active.
class DayNight : public engine::Behaviour {
public:
    engine::Material day;
    engine::Material night;
    engine::Ref<engine::Object> lights;

    void start() override;
    // A further cycle, alongside any already running (left for scene bindings).
    void DayAndNight();
    engine::Sequence ChangeDayAndNight();
    engine::Sequence AmbientIntensity();
    engine::Sequence AmbientIntensity_1();

    static void describe(engine::Schema<DayNight>& s) {
        s.field("day", &DayNight::day);
        s.field("night", &DayNight::night);
        s.field("lights", &DayNight::lights);
        s.op("DayAndNight", &DayNight::DayAndNight);
        s.op("ChangeDayAndNight", &DayNight::ChangeDayAndNight);
        s.op("AmbientIntensity", &DayNight::AmbientIntensity);
        s.op("AmbientIntensity_1", &DayNight::AmbientIntensity_1);
    }

    struct RampStep; // one step of a ramp, defined with the ramp tables

private:
    engine::Sequence ramp(std::span<const RampStep> steps);
    void apply(const RampStep& step);
};

} // namespace game
