// Engine frame costs. Goals: with 10,000 waiting sequences and 10,000 inactive objects a frame
// costs no more than 2x an empty frame; one every-frame hook costs at most 5 ns per active
// behaviour, also with four classes in mixed scene order; a scene file of 10,000 objects loads
// in under 50 ms; unloading 10,000 objects that each hold a waiting sequence costs at most 2x
// the same unload without them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/core/world.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

class Idle : public Behaviour {
public:
    Sequence wait_long() { co_await wait(1e6); }
    void update() override { ++ticks; }
    int ticks = 0;
};
ENGINE_REGISTER(Idle);

class Sleeper : public Behaviour {};
ENGINE_REGISTER(Sleeper);

// Four classes with an every-frame hook each, for the mixed-order case.
template <int N>
class Ticker : public Behaviour {
public:
    void update() override { ticks += N; }
    int ticks = 0;
};
using TickerA = Ticker<1>;
using TickerB = Ticker<2>;
using TickerC = Ticker<3>;
using TickerD = Ticker<4>;
ENGINE_REGISTER(TickerA);
ENGINE_REGISTER(TickerB);
ENGINE_REGISTER(TickerC);
ENGINE_REGISTER(TickerD);

// Holds a waiting sequence of its own, as a level's props and riders do.
class Waiter : public Behaviour {
public:
    void start() override { start_sequence(wait_long()); }
    Sequence wait_long() { co_await wait(1e6); }
};
ENGINE_REGISTER(Waiter);

WorldOptions quiet() {
    WorldOptions o;
    o.quiet = true;
    o.assets_dir = std::filesystem::temp_directory_path();
    return o;
}

void BM_EmptyFrame(benchmark::State& state) {
    World w(quiet(), engine::standard_services());
    w.create_scene("empty");
    w.frame();
    for (auto _ : state)
        w.frame();
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameWithWaitingSequencesAndInactiveObjects(benchmark::State& state) {
    World w(quiet(), engine::standard_services());
    Scene& s = w.create_scene("busy");
    Object& holder = s.create_object("holder");
    auto& owner = holder.add_component<Sleeper>();
    Object& off = s.create_object("off");
    off.set_active(false);
    for (int i = 0; i < 10000; ++i)
        s.create_object("o" + std::to_string(i), &off).add_component<Idle>();
    w.frame();
    for (int i = 0; i < 10000; ++i) {
        auto seq = [](Behaviour&) -> Sequence { co_await wait(1e6); };
        owner.start_sequence(seq(owner));
    }
    for (auto _ : state)
        w.frame();
    state.counters["sequences"] = static_cast<double>(w.scheduler().live_sequences());
}
BENCHMARK(BM_FrameWithWaitingSequencesAndInactiveObjects);

// What an engine that polls every waiting sequence each frame pays.
void BM_PollingBaseline(benchmark::State& state) {
    struct Waiting {
        Nanos due;
        bool done;
    };
    std::vector<Waiting> waiting(10000, Waiting{to_nanos(1e6), false});
    Nanos now = 0;
    for (auto _ : state) {
        now += 16666667;
        for (auto& wt : waiting)
            if (!wt.done && wt.due <= now) wt.done = true;
        benchmark::DoNotOptimize(waiting.data());
    }
}
BENCHMARK(BM_PollingBaseline);

void BM_UpdateHookPerBehaviour(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World w(quiet(), engine::standard_services());
    Scene& s = w.create_scene("hooks");
    for (int i = 0; i < n; ++i)
        s.create_object("o" + std::to_string(i)).add_component<Idle>();
    w.frame();
    for (auto _ : state)
        w.frame();
    state.counters["per_behaviour"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateHookPerBehaviour)->Arg(10000);

// The same hook with four classes in a scene order that mixes them.
void BM_UpdateHookMixedClasses(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World w(quiet(), engine::standard_services());
    Scene& s = w.create_scene("hooks");
    std::uint32_t r = 12345;
    for (int i = 0; i < n; ++i) {
        Object& o = s.create_object("o" + std::to_string(i));
        r = r * 1664525u + 1013904223u;
        switch (r >> 30) {
        case 0:
            o.add_component<TickerA>();
            break;
        case 1:
            o.add_component<TickerB>();
            break;
        case 2:
            o.add_component<TickerC>();
            break;
        default:
            o.add_component<TickerD>();
            break;
        }
    }
    w.frame();
    for (auto _ : state)
        w.frame();
    state.counters["per_behaviour"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateHookMixedClasses)->Arg(10000);

// Unloads a scene of 10,000 objects, each with a behaviour that holds a waiting sequence
// (argument 1) or none (argument 0, the baseline).
void BM_UnloadObjects(benchmark::State& state) {
    const bool sequences = state.range(0) != 0;
    World w(quiet(), engine::standard_services());
    for (auto _ : state) {
        state.PauseTiming();
        Scene& s = w.create_scene("many");
        for (int i = 0; i < 10000; ++i) {
            Object& o = s.create_object("o" + std::to_string(i));
            if (sequences)
                o.add_component<Waiter>();
            else
                o.add_component<Sleeper>();
        }
        w.frame();
        state.ResumeTiming();
        w.create_scene("empty"); // unloads the one before
    }
    state.counters["sequences_left"] = static_cast<double>(w.scheduler().live_sequences());
}
BENCHMARK(BM_UnloadObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadSceneOf10000Objects(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "busgame-bench";
    std::filesystem::create_directories(dir / "scenes");
    {
        std::ofstream f(dir / "scenes" / "big.json");
        f << "{\"objects\": [";
        for (int i = 0; i < 100; ++i) {
            f << (i ? "," : "") << "{\"name\": \"group" << i << "\", \"children\": [";
            for (int j = 0; j < 99; ++j)
                f << (j ? "," : "") << "{\"name\": \"o" << j << "\", \"tag\": \"t\", \"position\": [" << i
                  << ", 0, " << j << "], \"components\": [{\"type\": \"Sleeper\"}]}";
            f << "]}";
        }
        f << "]}";
        std::ofstream(dir / "scenes" / "build.json")
            << R"({"scenes": [{"name": "big", "file": "big.json"}]})";
    }
    WorldOptions o = quiet();
    o.assets_dir = dir;
    World w(o, engine::standard_services());
    for (auto _ : state) {
        w.load_scene("big");
        w.frame();
    }
    state.counters["objects"] = static_cast<double>(w.scene()->object_count());
}
BENCHMARK(BM_LoadSceneOf10000Objects)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
