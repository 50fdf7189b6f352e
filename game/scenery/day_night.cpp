#include "game/scenery/day_night.h"

#include "platform/core/scene.h"

namespace game {

ENGINE_REGISTER(DayNight);

using engine::Sequence;
using engine::wait;

struct DayNight::RampStep {
    // What the step changes besides the intensity, and whether before or after it.
    enum class Also { Nothing, NightAfter, DayFirst, LightsOffFirst };
    double intensity;
    Also also = Also::Nothing;
};

namespace {

using Step = DayNight::RampStep;
using Also = Step::Also;

// Dusk skips 0.75 and turns to night halfway; dawn starts at 0.35, not where dusk ended, and puts
// the day sky up one step before the lights go off.
constexpr Step kDusk[] = {{0.95}, {0.9}, {0.85}, {0.8}, {0.7, Also::NightAfter}, {0.6}, {0.5}, {0.4}, {0.3}};
constexpr Step kDawn[] = {{0.35}, {0.4}, {0.5}, {0.6}, {0.7, Also::DayFirst}, {0.8, Also::LightsOffFirst},
                          {0.9},  {1.0}};
constexpr double kStepWait = 0.4;

} // namespace

void DayNight::start() {
    start_sequence("ChangeDayAndNight");
}

void DayNight::DayAndNight() {
    start_sequence("ChangeDayAndNight");
}

Sequence DayNight::ChangeDayAndNight() {
    co_await wait(67.5);
    start_sequence("AmbientIntensity");
    co_await wait(52.5);
    start_sequence("AmbientIntensity_1");
    co_await wait(20.0);
    start_sequence("ChangeDayAndNight");
}

Sequence DayNight::AmbientIntensity() {
    return ramp(kDusk);
}

Sequence DayNight::AmbientIntensity_1() {
    return ramp(kDawn);
}

Sequence DayNight::ramp(std::span<const RampStep> steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) co_await wait(kStepWait);
        apply(steps[i]);
    }
}

void DayNight::apply(const RampStep& step) {
    engine::RenderSettings& render = object().scene().render_settings();
    if (step.also == Also::DayFirst) render.sky = day;
    if (step.also == Also::LightsOffFirst) lights->set_active(false);
    render.ambient_intensity = step.intensity;
    if (step.also == Also::NightAfter) {
        render.sky = night;
        lights->set_active(true);
    }
}

} // namespace game
