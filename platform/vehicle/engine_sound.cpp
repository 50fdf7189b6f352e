#include "platform/vehicle/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/components/audio.h"
#include "platform/core/clock.h"
#include "platform/vehicle/vehicle.h"

namespace engine {

ENGINE_REGISTER(EngineSound);

void EngineSound::start() {
    level_ = idle_volume;
    started_ = started_ || !key_start;
}

void EngineSound::StartEngine() {
    started_ = true;
}

void EngineSound::update() {
    BusController* b = bus ? bus.get() : object().get_component<BusController>().get();
    AudioSource* s = source ? source.get() : object().get_component<AudioSource>().get();
    if (!b || !s) return;
    bool running = started_ && b->engine_running && b->live();
    double drive = running ? std::clamp(std::max(b->throttle(), b->reverse()), 0.0, 1.0) : 0.0;
    double target = idle_volume + (full_volume - idle_volume) * drive;
    // Eased, so a tap on the pedal swells the hum instead of stepping it.
    double k = response > 0 ? 1 - std::exp(-clock().delta_time() / response) : 1;
    level_ += (target - level_) * k;
    s->volume = level_;
    if (running && !s->playing())
        s->play();
    else if (!running && s->playing())
        s->stop();
}

void EngineSound::on_disable() {
    AudioSource* s = source ? source.get() : object().get_component<AudioSource>().get();
    if (s) s->stop();
}

void EngineSound::describe(Schema<EngineSound>& s) {
    s.field("bus", &EngineSound::bus);
    s.field("source", &EngineSound::source);
    s.field("idle_volume", &EngineSound::idle_volume);
    s.field("full_volume", &EngineSound::full_volume);
    s.field("response", &EngineSound::response);
    s.field("key_start", &EngineSound::key_start);
    s.state("level", &EngineSound::level_);
    s.state("started", &EngineSound::started_);
    s.op("StartEngine", &EngineSound::StartEngine);
}

} // namespace engine
