#pragma once
// Watches a level scene frame by frame and records every change: each object's active flag,
// the driving camera, both bus doors, the arriving bus's motion and engine sound, and which
// marker the bus stands on; plus every sound played. Times count real seconds from the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "level_scene.h"

namespace test {

struct Flip {
    std::string probe;
    double at;
    int value;
};
struct Heard {
    std::string clip;
    double at;
};

class Timeline {
public:
    explicit Timeline(LevelScene& s) : s_(s) {}

    // Puts each probe the flips name into the opposite of its first expected value, so that
    // the first change is seen whatever the scene started with, and every other prop into
    // `others`, so that a stray change to one of them is seen too.
    void prime(std::vector<Flip> expected, bool others) {
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Flip& a, const Flip& b) { return a.at < b.at; });
        std::vector<std::string> done;
        for (auto& f : expected) {
            if (std::find(done.begin(), done.end(), f.probe) != done.end()) continue;
            done.push_back(f.probe);
            set(f.probe, f.value);
        }
        for (auto& [name, o] : s_.objects)
            if (std::find(done.begin(), done.end(), name) == done.end() && !infrastructure(name))
                o->set_active(others);
    }

    // Samples, runs `start`, then runs frames for `seconds`, recording what changes.
    // `between` runs before each frame with the time reached.
    void run(
        const std::function<void()>& start, double seconds,
        const std::function<void(double)>& between = [](double) {}) {
        auto before = sample();
        trace_from_ = s_.world.trace().size();
        start();
        t0_ = s_.world.clock().real_time();
        record(before);
        while (s_.world.clock().real_time() - t0_ < seconds - 1e-9) {
            auto last = sample();
            between(s_.world.clock().real_time() - t0_);
            s_.world.frame();
            record(last);
        }
    }

    const std::vector<Flip>& flips() const { return flips_; }
    const std::vector<Heard>& heard() const { return heard_; }

    // Same changes in the same order per probe, each at most one frame after its time.
    static void expect_same(std::vector<Flip> expected, std::vector<Flip> seen, double frame) {
        auto order = [](const Flip& a, const Flip& b) {
            return a.probe != b.probe ? a.probe < b.probe : a.at < b.at;
        };
        std::stable_sort(expected.begin(), expected.end(), order);
        std::stable_sort(seen.begin(), seen.end(), order);
        bool same = expected.size() == seen.size();
        for (std::size_t i = 0; same && i < expected.size(); ++i)
            same = expected[i].probe == seen[i].probe && expected[i].value == seen[i].value &&
                   on_time(expected[i].at, seen[i].at, frame);
        EXPECT_TRUE(same) << "expected:\n" << text(expected) << "seen:\n" << text(seen);
    }
    static void expect_same(const std::vector<Heard>& expected, const std::vector<Heard>& seen,
                            double frame) {
        bool same = expected.size() == seen.size();
        for (std::size_t i = 0; same && i < expected.size(); ++i)
            same = expected[i].clip == seen[i].clip && on_time(expected[i].at, seen[i].at, frame);
        std::ostringstream e, g;
        for (auto& h : expected)
            e << "  " << h.clip << " @" << h.at << "\n";
        for (auto& h : seen)
            g << "  " << h.clip << " @" << h.at << "\n";
        EXPECT_TRUE(same) << "expected sounds:\n" << e.str() << "heard:\n" << g.str();
    }

private:
    // What the scene needs to run at all: the behaviours' objects, the markers and the bus.
    static bool infrastructure(const std::string& name) {
        for (const char* prefix : {"GameManager", "Music", "Player", "rcc_cam", "strtpos", "dummy_pos",
                                   "comingBus", "hedlightsObjects", "lamp"})
            if (name.rfind(prefix, 0) == 0) return true;
        return false;
    }
    static bool on_time(double expected, double seen, double frame) {
        return seen >= expected - 1e-6 && seen <= expected + frame + 1e-6;
    }
    static std::string text(const std::vector<Flip>& fs) {
        std::ostringstream o;
        for (auto& f : fs)
            o << "  " << f.probe << " = " << f.value << " @" << f.at << "\n";
        return o.str();
    }

    engine::Camera& camera() { return *s_.gm->rcc_cam->get_component<engine::Camera>(); }
    engine::Component& waypoint() { return *s_.gm->comingBus->get_component<engine::WaypointFollower>(); }
    engine::Component& engine_sound() {
        return *s_.object("comingBus_engine").get_component<engine::AudioSource>();
    }

    std::map<std::string, int> sample() {
        std::map<std::string, int> m;
        for (auto& [name, o] : s_.objects)
            m[name] = o->active_self();
        m["camera"] = camera().enabled();
        m["door"] = s_.bus_door().get_integer("door");
        m["doorflag"] = s_.bus_door().get_bool("door");
        m["doorR"] = s_.other_door().get_integer("door");
        m["doorR_on"] = s_.other_door().enabled();
        m["waypoint"] = waypoint().enabled();
        m["bus_engine"] = engine_sound().enabled();
        m["marker"] = s_.bus_marker();
        m["engine_running"] = s_.bus->get_component<engine::BusController>()->engine_running;
        return m;
    }

    void set(const std::string& probe, int first) {
        bool off = first == 0;
        if (probe == "camera") return camera().set_enabled(off);
        if (probe == "doorR_on") return s_.other_door().set_enabled(off);
        if (probe == "waypoint") return waypoint().set_enabled(off);
        if (probe == "bus_engine") return engine_sound().set_enabled(off);
        if (probe == "marker") return s_.bus->set_position({1000, 0, 0});
        if (probe == "engine_running") {
            s_.bus->get_component<engine::BusController>()->engine_running = off;
            return;
        }
        if (probe == "door" || probe == "doorR") {
            auto& door = probe == "door" ? s_.bus_door() : s_.other_door();
            door.declare("door", engine::Animator::Kind::Int);
            return door.set_integer("door", first == 0 ? 1 : 0);
        }
        if (probe == "doorflag") {
            s_.bus_door().declare("door", engine::Animator::Kind::Bool);
            return s_.bus_door().set_bool("door", off);
        }
        s_.object(probe).set_active(off);
    }

    void record(const std::map<std::string, int>& before) {
        double now = s_.world.clock().real_time() - t0_;
        for (auto& [probe, value] : sample())
            if (before.at(probe) != value) flips_.push_back({probe, now, value});
        auto& events = s_.world.trace().events();
        for (; trace_from_ < events.size(); ++trace_from_)
            if (events[trace_from_].kind == "sound")
                heard_.push_back({events[trace_from_].data.find("clip")->as_string(), now});
    }

    LevelScene& s_;
    double t0_ = 0;
    std::size_t trace_from_ = 0;
    std::vector<Flip> flips_;
    std::vector<Heard> heard_;
};

} // namespace test
