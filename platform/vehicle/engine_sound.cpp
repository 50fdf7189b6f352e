/*
 * Turns the road speed and pedals of a bus into the volume and pitch of its sound loops. Each
 * update asks note() for the engine's target sound, eases level_ and rpm_ towards it and writes
 * them to the hum's source, then sets tyre and wind noise from speed alone. The hum plays only
 * once started_ is set, by start() or by StartEngine(), and while the bus's engine runs.
 */
#include "platform/vehicle/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/components/audio.h"
#include "platform/core/clock.h"
#include "platform/vehicle/vehicle.h"

namespace engine {

ENGINE_REGISTER(EngineSound);

AudioSource* EngineSound::hum() const {
    return source ? source.get() : object().get_component<AudioSource>().get();
}

// With the default settings, 6 m/s and no throttle fall in second gear: 6 * 1900 / 8.5 = 1341 rpm,
// pitch 1.49, volume about 0.46.
EngineNote EngineSound::note(double speed, double throttle) const {
    speed = std::abs(speed);
    throttle = std::clamp(throttle, 0.0, 1.0);
    // The engine turns with the wheels through the gear's ratio, each gear ending at the change
    // speed at shift_rpm; top gear is longer still. Below idle the converter slips.
    double rpm = 0;
    bool placed = false;
    // The first larger entry wins, so shift_speeds must ascend. At exactly 4 m/s the next gear
    // applies and the revs drop from 1900 to 894.
    for (double to : shift_speeds) {
        if (speed < to) {
            rpm = speed * shift_rpm / to;
            placed = true;
            break;
        }
    }
    if (!placed) rpm = speed * shift_rpm / (shift_speeds.back() * 1.35);
    // The throttle loads the engine: at a standstill the converter lets it rev a little.
    rpm = std::min(max_rpm, std::max(rpm, idle_rpm) + throttle * 300);
    double revs = (rpm - idle_rpm) / (max_rpm - idle_rpm);
    double volume =
        idle_volume + (full_volume - idle_volume) * std::clamp(0.6 * throttle + 0.4 * revs, 0.0, 1.0);
    return {rpm, rpm / recorded_rpm, volume};
}

// Starting at the idle values spares the hum a rise from zero. A StartEngine call made before this
// one is kept.
void EngineSound::start() {
    level_ = idle_volume;
    rpm_ = idle_rpm;
    started_ = started_ || !key_start;
}

void EngineSound::StartEngine() {
    if (!started_ && starter) starter->play();
    started_ = true;
}

void EngineSound::update() {
    BusController* b = bus ? bus.get() : object().get_component<BusController>().get();
    AudioSource* s = hum();
    if (!b || !s) return;
    bool running = started_ && b->engine_running && b->live();
    double speed = b->speed();
    double drive = running ? std::max(b->throttle(), b->reverse()) : 0.0;
    EngineNote n = note(speed, drive);
    // Eased, so a tap on the pedal swells the hum instead of stepping it.
    double k = response > 0 ? 1 - std::exp(-clock().delta_time() / response) : 1;
    // The exponential share makes the easing independent of the frame rate: with a response of 0.4
    // s, about 63% of a change is covered after 0.4 s. A response of zero or less follows at once.
    level_ += (n.volume - level_) * k;
    rpm_ += (n.rpm - rpm_) * k;
    s->volume = level_;
    // Taken from the eased revs, not from n.pitch, so that gear changes glide too.
    s->pitch = rpm_ / recorded_rpm;
    if (running && !s->playing())
        s->play();
    else if (!running && s->playing())
        s->stop();

    double fast = std::clamp(std::abs(speed) / noise_speed, 0.0, 1.5);
    // Volume stops growing at noise_speed while pitch rises on to 1.25. At half that speed tyres
    // reach half their volume and wind a quarter. At rest the loops keep playing, silently.
    auto noise = [&](AudioSource* src, double volume, double shape) {
        if (!src) return;
        src->volume = volume * std::min(1.0, std::pow(fast, shape));
        src->pitch = 0.8 + 0.3 * fast;
        if (!src->playing()) src->play();
    };
    noise(tyres.get(), tyre_volume, 1.0);
    noise(wind.get(), wind_volume, 2.0); // wind grows with the square of the speed
}

// Without update nothing else would stop the loops.
void EngineSound::on_disable() {
    for (AudioSource* s : {hum(), tyres.get(), wind.get()})
        if (s) s->stop();
}

void EngineSound::describe(Schema<EngineSound>& s) {
    s.field("bus", &EngineSound::bus);
    s.field("source", &EngineSound::source);
    s.field("tyres", &EngineSound::tyres);
    s.field("wind", &EngineSound::wind);
    s.field("starter", &EngineSound::starter);
    s.field("idle_volume", &EngineSound::idle_volume);
    s.field("full_volume", &EngineSound::full_volume);
    s.field("response", &EngineSound::response);
    s.field("key_start", &EngineSound::key_start);
    s.field("idle_rpm", &EngineSound::idle_rpm);
    s.field("shift_rpm", &EngineSound::shift_rpm);
    s.field("max_rpm", &EngineSound::max_rpm);
    s.field("recorded_rpm", &EngineSound::recorded_rpm);
    s.field("tyre_volume", &EngineSound::tyre_volume);
    s.field("wind_volume", &EngineSound::wind_volume);
    s.field("noise_speed", &EngineSound::noise_speed);
    s.state("level", &EngineSound::level_);
    s.state("rpm", &EngineSound::rpm_);
    s.state("started", &EngineSound::started_);
    s.op("StartEngine", &EngineSound::StartEngine);
}

} // namespace engine
