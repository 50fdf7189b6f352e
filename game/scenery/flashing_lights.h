#pragma once
#include <string_view>

#include "platform/core/behaviour.h"

namespace game {

// Alternates the light sources of two objects every 0.2 s of game time; the objects stay active.
class light : public engine::Behaviour {
public:
    engine::Ref<engine::Object> light1;
    engine::Ref<engine::Object> light2;

    void start() override;
    engine::Sequence liggg1();
    engine::Sequence liggg2();

    static void describe(engine::Schema<light>& s) {
        s.field("light1", &light::light1);
        s.field("light2", &light::light2);
        s.op("liggg1", &light::liggg1);
        s.op("liggg2", &light::liggg2);
    }

private:
    engine::Sequence show(bool first_lit, std::string_view next);
};

// Pulses the light source on its own object in real time, so it keeps flashing while paused.
class policelights : public engine::Behaviour {
public:
    bool lights = false; // start with the pulse, or with a dark lead-in

    void start() override;
    engine::Sequence Wait();
    engine::Sequence Wait1();

    static void describe(engine::Schema<policelights>& s) {
        s.field("lights", &policelights::lights);
        s.op("Wait", &policelights::Wait);
        s.op("Wait1", &policelights::Wait1);
    }

private:
    engine::Sequence pulse(double first, double second);
    void set_intensity(double v);
};

// A light bar: three flashes on one side, then three on the other, in game time.
class PoliceLight : public engine::Behaviour {
public:
    engine::Ref<engine::Object> light_1;
    engine::Ref<engine::Object> light_2;
    double speed = 0; // seconds a side stays lit per flash, and the opening wait
    double off = 0;   // seconds a side stays dark between two of its flashes

    void start() override;
    // A further bar pattern, alongside any already running (left for scene bindings).
    void Light();
    engine::Sequence HornLight();

    static void describe(engine::Schema<PoliceLight>& s) {
        s.field("light_1", &PoliceLight::light_1);
        s.field("light_2", &PoliceLight::light_2);
        s.field("speed", &PoliceLight::speed);
        s.field("off", &PoliceLight::off);
        s.op("Light", &PoliceLight::Light);
        s.op("HornLight", &PoliceLight::HornLight);
    }
};

// Blinks its lamps together while its object is active, lit first; dark when it goes inactive.
// Game time: a paused game holds them as they are.
class Blinker : public engine::Behaviour {
public:
    engine::Refs<engine::Object> lamps;
    double on = 0.4;  // seconds lit
    double off = 0.4; // seconds dark

    void on_enable() override;
    void on_disable() override;

    static void describe(engine::Schema<Blinker>& s) {
        s.field("lamps", &Blinker::lamps);
        s.field("on", &Blinker::on);
        s.field("off", &Blinker::off);
    }

private:
    engine::Sequence blink();
    void show(bool lit);
};

} // namespace game
