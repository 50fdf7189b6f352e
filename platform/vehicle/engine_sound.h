#pragma once
// The bus's engine hum: a looping source that sounds while the engine runs, louder as the
// driver presses the throttle (or reverses).
#include "platform/core/behaviour.h"

namespace engine {

class AudioSource;
class BusController;

class EngineSound : public Behaviour {
public:
    Ref<BusController> bus;    // empty: the one on this object
    Ref<AudioSource> source;   // a looping source with the hum; empty: the one on this object
    double idle_volume = 0.35; // engine running, pedals up
    double full_volume = 1;    // throttle (or reverse) fully pressed
    double response = 0.4;     // seconds of game time for the hum to follow most of a pedal change
    // Silent until StartEngine (the engine-start key) when set; otherwise running from the start.
    bool key_start = false;

    // The driver turns the key: the hum runs from now until the bus's engine stops.
    void StartEngine();

    void start() override;
    void update() override;
    void on_disable() override;
    static void describe(Schema<EngineSound>& s);

private:
    double level_ = 0;
    bool started_ = false;
};

} // namespace engine
