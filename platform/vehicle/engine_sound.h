#pragma once
// The bus heard from the road: its engine, its tyres and the wind. The engine hum is one
// recorded loop played at the engine's speed (pitch) and louder with the throttle and the
// revs; the engine's speed comes from the road speed through the gears of an automatic
// gearbox, so it climbs in each gear and drops at each change, and a pedal pressed at a
// standstill revs it. Tyres and wind rise with the road speed whether the engine runs or not.
#include <array>

#include "platform/core/behaviour.h"

namespace engine {

class AudioSource;
class BusController;

// What the engine sounds like at a road speed (m/s) and a throttle (0..1).
struct EngineNote {
    double rpm;
    double pitch;  // of the recorded loop
    double volume; // 0..1
};

class EngineSound : public Behaviour {
public:
    Ref<BusController> bus;    // empty: the one on this object
    Ref<AudioSource> source;   // a looping source with the hum; empty: the one on this object
    Ref<AudioSource> tyres;    // looping road noise (optional)
    Ref<AudioSource> wind;     // looping wind noise (optional)
    Ref<AudioSource> starter;  // the starter motor, played once by StartEngine (optional)
    double idle_volume = 0.35; // engine running, pedals up, at idle
    double full_volume = 1;    // throttle (or reverse) fully pressed at high revs
    double response = 0.4;     // seconds of game time for the hum to follow most of a change
    // Silent until StartEngine (the engine-start key) when set; otherwise running from the start.
    bool key_start = false;
    double idle_rpm = 650, shift_rpm = 1900, max_rpm = 2300;
    double recorded_rpm = 900; // the engine speed the loop was recorded at
    // Road speeds (m/s) at which the gearbox changes up; above the last, top gear.
    std::array<double, 4> shift_speeds{4, 8.5, 14, 21};
    double tyre_volume = 0.5, wind_volume = 0.45;
    double noise_speed = 25; // m/s at which tyres and wind are at their volumes

    // The driver turns the key: the hum runs from now until the bus's engine stops.
    void StartEngine();

    EngineNote note(double speed, double throttle) const;

    void start() override;
    void update() override;
    void on_disable() override;
    static void describe(Schema<EngineSound>& s);

private:
    AudioSource* hum() const;
    double level_ = 0;
    double rpm_ = 0;
    bool started_ = false;
};

} // namespace engine
