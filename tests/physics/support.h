#pragma once
// Small scenes for the physics and vehicle tests and benchmarks: a road, a bus with its driving
// controls, boxes and zones, and a behaviour that writes down every contact hook it gets.
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/services/standard_services.h"
#include "platform/vehicle/vehicle.h"

#ifndef BUSGAME_FIXTURES
#define BUSGAME_FIXTURES BUSGAME_SOURCE_DIR "/tests/fixtures"
#endif

namespace phys {

using namespace engine;

inline WorldOptions options() {
    WorldOptions o;
    o.quiet = true;
    o.assets_dir = std::filesystem::path(BUSGAME_FIXTURES) / "assets";
    return o;
}

// "Bus enter Zone[Pick]": the hook, this object, the other collider's object and its tag.
inline std::vector<std::string>& contact_log() {
    static std::vector<std::string> log;
    return log;
}

class ContactLog : public Behaviour {
public:
    void on_trigger_enter(Collider& other) override { note("enter", other); }
    void on_trigger_exit(Collider& other) override { note("exit", other); }
    void on_collision_enter(const Collision& c) override { note("hit", *c.collider); }

private:
    void note(const char* hook, Collider& other) {
        contact_log().push_back(object().name() + " " + hook + " " + other.object().name() + "[" +
                                other.object().tag() + "]");
    }
};

inline int count(const std::string& entry) {
    int n = 0;
    for (auto& e : contact_log())
        if (e == entry) ++n;
    return n;
}

inline Object& box(Scene& s, const std::string& name, Vec3 at, Vec3 size, bool trigger = false,
                   Object* parent = nullptr) {
    Object& o = s.create_object(name, parent);
    o.set_position(at);
    auto& c = o.add_component<BoxCollider>();
    c.set_size(size);
    c.set_trigger(trigger);
    return o;
}

// A long flat road whose top is at y = 0.
inline Object& road(Scene& s) {
    Object& g = box(s, "Road", {0, -0.5, 150}, {60, 1, 400});
    g.set_tag("Road");
    return g;
}

// A body without gravity, a unit cube.
inline RigidBody& floating_body(Scene& s, const std::string& name, Vec3 at) {
    Object& o = box(s, name, at, {1, 1, 1});
    auto& rb = o.add_component<RigidBody>();
    rb.use_gravity = false;
    return rb;
}

struct Bus {
    Object* object;
    RigidBody* body;
    BusController* controller;
    Object* overlay; // the driving-controls overlay
    DrivingControl *throttle, *brake, *left, *right, *wheel, *tilt, *joystick;
};

inline DrivingControl& control(Scene& s, Object& overlay, const std::string& name, DrivingControl::Role role,
                               std::vector<int> schemes) {
    auto& c = s.create_object(name, &overlay).add_component<DrivingControl>();
    c.role = role;
    c.schemes = std::move(schemes);
    return c;
}

// A 1500 kg bus facing +z with its origin on the road, four wheels, and the driving-controls
// overlay: pedals in every scheme, buttons (0), tilt (1), steering wheel (2), joystick (3).
inline Bus make_bus(Scene& s, Vec3 at = {0, 0.2, 0}) {
    Bus b{};
    Object& o = box(s, "Bus", at, {2.5, 2, 10});
    o.set_tag("Player");
    o.get_component<BoxCollider>()->set_center({0, 1.5, 0});
    b.object = &o;
    b.body = &o.add_component<RigidBody>();
    b.body->mass = 1500;
    b.controller = &o.add_component<BusController>();
    const Vec3 spots[] = {{-1.1, 0.5, 3.5}, {1.1, 0.5, 3.5}, {-1.1, 0.5, -3.5}, {1.1, 0.5, -3.5}};
    int i = 0;
    for (Vec3 p : spots) {
        Object& w = s.create_object("Wheel" + std::to_string(i++), &o);
        w.set_local_position(p);
        b.controller->wheels.push_back(Ref<Object>(w));
    }
    Object& ui = s.create_object("uiHide");
    b.overlay = &ui;
    using R = DrivingControl::Role;
    b.throttle = &control(s, ui, "Throttle", R::Throttle, {});
    b.throttle->key = "up";
    b.brake = &control(s, ui, "Brake", R::Brake, {});
    b.left = &control(s, ui, "Left", R::Left, {0});
    b.right = &control(s, ui, "Right", R::Right, {0});
    b.tilt = &control(s, ui, "Tilt", R::Steer, {1});
    b.tilt->axis = "Tilt";
    b.wheel = &control(s, ui, "Wheel", R::Steer, {2});
    b.joystick = &control(s, ui, "Joystick", R::Joystick, {3});
    return b;
}

// A world with the road and the bus, settled on its wheels.
struct BusOnRoad {
    World world{options(), engine::standard_services()};
    Scene& scene = world.create_scene("t");
    Object& ground = road(scene);
    Bus bus = make_bus(scene);
    BusOnRoad() { world.frames(60); }
};

} // namespace phys
