// One fixed physics step of a busy level: 300 static colliders (the road and the scenery),
// 50 trigger zones on a ring, and 20 moving bodies, one of them the bus driving round the ring
// on its wheels. The other 19 are either scripted vehicles (kinematic bodies that game code moves
// along the ring, with a sensor trigger each, as the levels have them) or loose crates sliding
// on the road (dynamic bodies resting on their contacts: the dearer case).
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/services/standard_services.h"
#include "tests/physics/support.h"

using namespace phys;

namespace {

constexpr double kRing = 40;  // the bus and the zones
constexpr double kOuter = 44; // the scripted vehicles, beside the bus and through the zones

Vec3 on_ring(double angle, double y, double radius = kRing) {
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

struct Level {
    enum Movers { Vehicles, Crates };
    World world;
    Movers movers;
    std::vector<RigidBody*> bodies;
    RigidBody* bus = nullptr;
    int step = 0;

    explicit Level(Movers m) : world(options(), engine::standard_services()), movers(m) {
        world.trace().set_listening(false); // the physics alone; the journal has its own costs
        Scene& s = world.create_scene("bench");
        box(s, "Road", {0, -0.5, 0}, {400, 1, 400});
        for (int i = 0; i < 299; ++i) { // houses and posts off the road, on a grid
            double x = -190 + (i % 20) * 20, z = -190 + (i / 20) * 25;
            if (std::hypot(x, z) < 70) x += 150;
            box(s, "House" + std::to_string(i), {x, 2, z}, {6, 4, 6});
        }
        for (int i = 0; i < 50; ++i)
            box(s, "Zone" + std::to_string(i), on_ring(i * 2 * kPi / 50, 1.5), {10, 3, 3}, true);
        for (int i = 0; i < 19; ++i) {
            std::string name = "Mover" + std::to_string(i);
            if (movers == Vehicles) {
                Vec3 at = on_ring(angle(i), 1.5, kOuter);
                Object& car = box(s, name, at, {2, 2, 5}, true); // its sensor
                box(s, name + "Body", at, {2, 1.5, 4}, false, &car);
                bodies.push_back(&car.add_component<RigidBody>());
                bodies.back()->set_kinematic(true);
            } else {
                Object& crate =
                    box(s, name, {20 * std::cos(i * 0.33), 0.5, 20 * std::sin(i * 0.33)}, {1, 1, 1});
                bodies.push_back(&crate.add_component<RigidBody>());
            }
        }
        bus = make_bus(s, {kRing, 0.2, 0}).body;
        world.frame(); // the scene built in code goes live, the bus gets its wheels
        for (int i = 0; i < 120; ++i)
            advance();
    }

    double angle(int i) const { return i * 2 * kPi / 19 + step * 0.004; }

    // What game code does between steps: the bus holds about 8 m/s round the ring, the
    // vehicles are moved along it (at about 10 m/s), the crates are kept sliding.
    void drive() {
        bus->set_vehicle_controls(bus->forward_speed() < 8 ? 3000 : 0, 0, -10);
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (movers == Vehicles) {
                bodies[i]->object().set_position(on_ring(angle(static_cast<int>(i)), 1.5, kOuter));
            } else {
                double a = step / 120.0 + static_cast<double>(i);
                bodies[i]->set_velocity({3 * std::cos(a), bodies[i]->velocity().y, 3 * std::sin(a)});
            }
        }
        ++step;
    }

    void advance() {
        drive();
        world.system<PhysicsWorld>().fixed_step(1.0 / 60);
    }
};

void run(benchmark::State& state, Level::Movers movers) {
    Level level(movers);
    for (auto _ : state)
        level.advance();
    PhysicsWorld& physics = level.world.system<PhysicsWorld>();
    state.counters["bodies"] = static_cast<double>(physics.body_count());
    state.counters["colliders"] = static_cast<double>(physics.collider_count());
    state.counters["touching"] = static_cast<double>(physics.touching_pairs());
    state.counters["bus_speed"] = level.bus->forward_speed();
}

void BM_PhysicsStep(benchmark::State& state) {
    run(state, Level::Vehicles);
}
void BM_PhysicsStep_DynamicCrates(benchmark::State& state) {
    run(state, Level::Crates);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep_DynamicCrates)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
