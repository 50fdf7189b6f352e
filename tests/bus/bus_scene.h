#pragma once
// A small road for the bus, built in code on top of the level scene: the bus with its
// behaviour and a solid box, the objects its fields name, scripted vehicles with tyres, and
// tagged zones placed along the road. The bus is moved into and out of zones, and the physics
// contacts of the next frame do the triggering.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "game/bus/player.h"
#include "game/bus/stop_ai.h"
#include "platform/components/motion.h"
#include "tests/level/level_scene.h"

namespace test {

class BusScene {
public:
    LevelScene s;
    engine::World& world;
    game::Player* player = nullptr;
    engine::Object* bus;

    // Built and started at this level index, with the driving controls shown.
    explicit BusScene(int level = 3) : s({.level = level}), world(s.world), bus(s.bus) {
        build();
        world.frame();
        s.gm->uiHide->set_active(true);
        if (level == 0) s.gm->stop_sequence("cutscene"); // the opening would move the bus
        world.trace().clear();
    }

    engine::Object& object(const std::string& name) { return s.object(name); }

    // A trigger zone of its own on the road, away from everything else.
    engine::Object& zone(const std::string& tag, const std::string& name = "") {
        engine::Object& z = make(name.empty() ? tag + std::to_string(zones_) : name);
        z.set_tag(tag);
        z.set_position({0, 0, 100.0 + 20.0 * zones_++});
        auto& box = z.add_component<engine::BoxCollider>();
        box.set_trigger(true);
        box.set_size({4, 4, 4});
        return z;
    }
    // A solid obstacle on the road.
    engine::Object& obstacle(const std::string& tag) {
        engine::Object& o = zone(tag);
        o.get_component<engine::BoxCollider>()->set_trigger(false);
        return o;
    }

    // Moves the bus into the zone (or onto the obstacle), or off it to the free road just past
    // it; the physics of the next frame reports the contact.
    void put_into(engine::Object& zone) { bus->set_position(zone.position()); }
    void put_past(engine::Object& zone) { bus->set_position(zone.position() + engine::Vec3{0, 0, 10}); }
    void enter(engine::Object& zone) {
        put_into(zone);
        world.frame();
    }
    void leave(engine::Object& zone) {
        put_past(zone);
        world.frame();
    }

    void run(double seconds) { world.advance(seconds); }
    double frame() const { return engine::to_seconds(world.frame_time()); }

    engine::RigidBody& body() { return *bus->get_component<engine::RigidBody>(); }
    double drag() { return body().drag(); }
    bool controls() { return s.gm->uiHide->active_self(); }
    std::vector<std::string> sounds() { return s.sounds(); }
    int aborted() { return static_cast<int>(world.trace().of_kind("aborted").size()); }
    template <class T>
    static bool enabled(engine::Object& o) {
        return o.get_component<T>()->enabled();
    }

    // Scripted vehicles, in the order the "StartAI" zone releases them.
    static std::vector<std::string> vehicles() {
        return {"busGo_2",   "Bus_go2_1", "Bus_go3_1", "Bus_go4_1", "Bus_go5_1",
                "Bus_go6_1", "Bus_go7_1", "Bus_go8_1", "Bus_go9_1", "Bus_go10_1"};
    }

private:
    int zones_ = 0;

    engine::Object& make(const std::string& name, bool active = true, engine::Object* parent = nullptr) {
        engine::Object& o = s.scene->create_object(name, parent);
        o.set_active(active);
        s.objects[name] = &o;
        return o;
    }
    engine::Ref<engine::Animator> animator(const std::string& name, const std::string& param) {
        auto& a = make(name, false).add_component<engine::Animator>();
        a.declare(param, engine::Animator::Kind::Int);
        return a;
    }
    // A scripted vehicle: a path to follow (held until released) and a sensor zone.
    engine::Object& vehicle(const std::string& name, double x) {
        engine::Object& v = make(name);
        v.set_position({x, 0, -200});
        engine::Object& path = make(name + "_path");
        make(name + "_wp", true, &path).set_position({x, 0, -100});
        auto& f = v.add_component<engine::WaypointFollower>();
        f.path = path;
        f.set_enabled(false);
        auto& sensor = v.add_component<engine::BoxCollider>();
        sensor.set_trigger(true);
        sensor.set_size({3, 3, 6});
        return v;
    }
    engine::Refs<engine::Object> tyres(const std::string& name, engine::Object& on, int n) {
        engine::Refs<engine::Object> out;
        for (int i = 0; i < n; ++i) {
            engine::Object& t = make(name + std::to_string(i), true, &on);
            t.add_component<engine::TyreSpinner>().set_enabled(false);
            out.push_back(t);
        }
        return out;
    }

    void build() {
        bus->set_tag("Player");
        auto& box = bus->add_component<engine::BoxCollider>();
        box.set_size({2, 2, 4});
        player = &bus->add_component<game::Player>();
        player->manager = *s.gm;
        // The controller's level roots carry a first child, the level's boarding marker.
        for (std::size_t i = 0; i < s.gm->Levels.size(); ++i)
            make("Levels" + std::to_string(i) + "_marker", true, s.gm->Levels[i].get());

        player->doorCetscene = animator("doorCetscene", "move");
        player->doorDrop = animator("doorDrop", "move");
        player->door_pick2nd = animator("door_pick2nd", "move");
        player->R_door = animator("R_door", "door");
        player->R_door->object().set_active(true);
        for (int i = 1; i <= 3; ++i) {
            make("timeline_pick_" + std::to_string(i), false);
            make("timeline_drop_" + std::to_string(i), false);
        }
        player->timeline_pick_1 = object("timeline_pick_1");
        player->timeline_pick_2 = object("timeline_pick_2");
        player->timeline_pick_3 = object("timeline_pick_3");
        player->timeline_drop_1 = object("timeline_drop_1");
        player->timeline_drop_2 = object("timeline_drop_2");
        player->timeline_drop_3 = object("timeline_drop_3");
        engine::Ref<engine::Object> game::Player::*groups[] = {
            &game::Player::checkpoints_1, &game::Player::checkpoints_2, &game::Player::checkpoints_3,
            &game::Player::checkpoints_4, &game::Player::checkpoints_5, &game::Player::checkpoints_6,
            &game::Player::checkpoints_7, &game::Player::checkpoints_8, &game::Player::checkpoints_9,
            &game::Player::checkpoints_10};
        for (int i = 0; i < 10; ++i)
            player->*groups[i] = make("checkpoints_" + std::to_string(i + 1), false);
        player->traffic = make("traffic", false);
        for (int i = 0; i < 2; ++i) {
            engine::Object& st = make("studends" + std::to_string(i));
            st.add_component<engine::WaypointFollower>().set_enabled(false);
            st.add_component<engine::Animator>().set_enabled(false);
            player->studends.push_back(st);
        }

        engine::Ref<engine::Object> game::Player::*fleet[] = {
            &game::Player::busGo_2,   &game::Player::Bus_go2_1, &game::Player::Bus_go3_1,
            &game::Player::Bus_go4_1, &game::Player::Bus_go5_1, &game::Player::Bus_go6_1,
            &game::Player::Bus_go7_1, &game::Player::Bus_go8_1, &game::Player::Bus_go9_1,
            &game::Player::Bus_go10_1};
        auto names = vehicles();
        for (std::size_t i = 0; i < names.size(); ++i)
            player->*fleet[i] = vehicle(names[i], 20.0 * static_cast<double>(i));
        // One vehicle holds for the bus; it is the registered one, whose tyre lists the release uses.
        auto& hold = object("Bus_go2_1").add_component<game::StopAI>();
        hold.bus_go2_1_tyre = tyres("go2_tyre", object("Bus_go2_1"), 2);
        hold.bus_go3_1_tyre = tyres("go3_tyre", object("Bus_go3_1"), 2);
    }
};

// Records how probes change frame by frame, in seconds from the start of the run.
struct Change {
    std::string probe;
    double at;
    double value;
};

class Recorder {
public:
    explicit Recorder(BusScene& b) : b_(b) {}
    void probe(std::string name, std::function<double()> read) { probes_.push_back({std::move(name), read}); }

    // Runs `start`, then frames for `seconds`; `between(t)` runs before each frame.
    void run(
        const std::function<void()>& start, double seconds,
        const std::function<void(double)>& between = [](double) {}) {
        std::vector<double> last = sample();
        start();
        t0_ = b_.world.clock().real_time();
        note(last);
        while (b_.world.clock().real_time() - t0_ < seconds - 1e-9) {
            last = sample();
            between(b_.world.clock().real_time() - t0_);
            b_.world.frame();
            note(last);
        }
    }

    // The same changes of each probe in the same order, each at its time or at most one frame later.
    void expect(std::vector<Change> expected) const {
        std::vector<Change> seen = seen_;
        auto order = [](const Change& a, const Change& b) { return a.probe < b.probe; };
        std::stable_sort(expected.begin(), expected.end(), order);
        std::stable_sort(seen.begin(), seen.end(), order);
        bool same = expected.size() == seen.size();
        for (std::size_t i = 0; same && i < expected.size(); ++i)
            same = expected[i].probe == seen[i].probe && expected[i].value == seen[i].value &&
                   seen[i].at >= expected[i].at - 1e-6 && seen[i].at <= expected[i].at + b_.frame() + 1e-6;
        EXPECT_TRUE(same) << "expected:\n" << text(expected) << "seen:\n" << text(seen);
    }

private:
    std::vector<double> sample() const {
        std::vector<double> v;
        for (auto& p : probes_)
            v.push_back(p.second());
        return v;
    }
    void note(const std::vector<double>& before) {
        double now = b_.world.clock().real_time() - t0_;
        std::vector<double> after = sample();
        for (std::size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) seen_.push_back({probes_[i].first, now, after[i]});
    }
    static std::string text(const std::vector<Change>& cs) {
        std::ostringstream o;
        for (auto& c : cs)
            o << "  " << c.probe << " = " << c.value << " @" << c.at << "\n";
        return o.str();
    }

    BusScene& b_;
    double t0_ = 0;
    std::vector<std::pair<std::string, std::function<double()>>> probes_;
    std::vector<Change> seen_;
};

} // namespace test
