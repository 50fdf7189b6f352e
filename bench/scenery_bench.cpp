// The scenery's self-restarting loops run for the whole game. The soak plays an hour of game time
// of every looping scenery behaviour and reports the scheduler's live sequences and queued timers
// and the process's resident memory before and after; it fails if any of them grew.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <unistd.h>

#include "game/scenery/cameras.h"
#include "game/scenery/day_night.h"
#include "game/scenery/flashing_lights.h"
#include "game/scenery/scene_props.h"
#include "game/scenery/texture_scrollers.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

long resident_kb() {
    long pages_total = 0, pages_resident = 0;
    std::ifstream("/proc/self/statm") >> pages_total >> pages_resident;
    return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One scene with every looping scenery behaviour, at 60 frames a second.
struct SceneryScene {
    World world;

    static WorldOptions options() {
        WorldOptions o;
        o.quiet = true;
        return o;
    }

    SceneryScene() : world(options(), engine::standard_services()) {
        Scene& s = world.create_scene("soak");
        Object& night_lights = s.create_object("NightLights");
        auto& sky = s.create_object("Sky").add_component<game::DayNight>();
        sky.day = Material{"day"};
        sky.night = Material{"night"};
        sky.lights = Ref<Object>(night_lights);

        auto with_light = [&](const char* name) -> Object& {
            Object& o = s.create_object(name);
            o.add_component<Light>();
            return o;
        };
        auto& pair = s.create_object("Pair").add_component<game::light>();
        pair.light1 = Ref<Object>(with_light("L1"));
        pair.light2 = Ref<Object>(with_light("L2"));
        with_light("Pulse").add_component<game::policelights>().lights = true;
        with_light("LeadIn").add_component<game::policelights>().lights = false;
        auto& bar = s.create_object("Bar").add_component<game::PoliceLight>();
        bar.light_1 = Ref<Object>(s.create_object("Left"));
        bar.light_2 = Ref<Object>(s.create_object("Right"));
        bar.speed = 0.1;
        bar.off = 0.05;

        Object& road = s.create_object("Road");
        road.add_component<Renderer>().materials.push_back({Material{"road"}, {}});
        road.add_component<game::ScrollUV>();
        road.add_component<game::Animationtexture>();

        Object& bus = s.create_object("Bus");
        s.create_object("Marker").add_component<game::FollowPlayer>().player = Ref<Object>(bus);
        Object& hood = s.create_object("HoodCam");
        hood.add_component<ConfigurableJoint>();
        hood.add_component<game::HoodCamera>();
        orbit_cam = &s.create_object("OrbitCam");
        orbit_cam->add_component<game::RG_RotateAround>().target = Ref<Object>(bus);
        world.frame();
    }

    // A long swipe leaves StartCounting repeating for the rest of the run.
    void swipe() {
        auto& input = world.system<Input>();
        input.pointer_down(*orbit_cam, {100, 100});
        input.drag(*orbit_cam, {160, 140});
        input.pointer_up(*orbit_cam, {160, 140});
    }

    void play(double seconds) {
        Nanos end = world.clock().game_nanos() + to_nanos(seconds);
        while (world.clock().game_nanos() < end)
            world.frame();
    }

    Object* orbit_cam = nullptr;
};

void BM_SceneryHourOfGameTime(benchmark::State& state) {
    double seqs_before = 0, seqs_after = 0, timers_before = 0, timers_after = 0, rss_before = 0,
           rss_after = 0;
    double trace_events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<SceneryScene>();
        scene->swipe();
        scene->play(300); // every loop has gone round at least twice
        const Scheduler& sched = scene->world.scheduler();
        seqs_before = static_cast<double>(sched.live_sequences());
        timers_before = static_cast<double>(sched.queued_timers());
        rss_before = static_cast<double>(resident_kb());
        state.ResumeTiming();

        scene->play(3600);

        state.PauseTiming();
        seqs_after = static_cast<double>(sched.live_sequences());
        timers_after = static_cast<double>(sched.queued_timers());
        rss_after = static_cast<double>(resident_kb());
        trace_events = static_cast<double>(scene->world.trace().size());
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["sequences_before"] = seqs_before;
    state.counters["sequences_after"] = seqs_after;
    state.counters["timers_before"] = timers_before;
    state.counters["timers_after"] = timers_after;
    state.counters["rss_kb_before"] = rss_before;
    state.counters["rss_kb_after"] = rss_after;
    state.counters["trace_events"] = trace_events;
    // The loops restart themselves, so their counts differ by the few that are mid-ramp.
    if (seqs_after > seqs_before + 2 || timers_after > timers_before + 2)
        state.SkipWithError("the scheduler grew over an hour of game time");
    // A little slack for the allocator; a leaked frame per loop would be megabytes.
    else if (rss_after > rss_before + 64)
        state.SkipWithError("resident memory grew over an hour of game time");
}
BENCHMARK(BM_SceneryHourOfGameTime)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the scenery costs per frame once running.
void BM_SceneryFrame(benchmark::State& state) {
    SceneryScene scene;
    scene.swipe();
    for (auto _ : state)
        scene.world.frame();
}
BENCHMARK(BM_SceneryFrame);

} // namespace

BENCHMARK_MAIN();
