// Building the gameplay scene from its file. Goal: "scene_day" with all ten levels builds (read,
// parse, objects, components, fields; not activated) in at most 20 ms, median of repetitions.
// BUSGAME_ASSETS points at another assets folder; by default the source tree's.
//
//   scene_parse_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/value.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

WorldOptions options() {
    WorldOptions o;
    o.quiet = true;
    if (const char* assets = std::getenv("BUSGAME_ASSETS"); assets && *assets) o.assets_dir = assets;
    return o;
}

std::filesystem::path scene_file(World& w, const char* name) {
    int i = w.build_list().index_of(name);
    if (i < 0) return {};
    return w.build_list().scenes[static_cast<std::size_t>(i)].file;
}

std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The whole build of one scene through the loader, as loading it in the game does.
void BM_BuildScene(benchmark::State& state, const char* name) {
    World w(options(), standard_services());
    auto file = scene_file(w, name);
    if (file.empty()) return state.SkipWithError("the scene is not in the build list");
    std::size_t objects = 0;
    for (auto _ : state) {
        std::vector<std::string> errors;
        auto scene = SceneLoader(w).load(file, name, 0, errors);
        if (!scene) return state.SkipWithError(errors.empty() ? "load failed" : errors.front().c_str());
        objects = scene->object_count();
        benchmark::DoNotOptimize(scene);
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK_CAPTURE(BM_BuildScene, scene_day, "scene_day")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildScene, mainmenu, "mainmenu")->Unit(benchmark::kMillisecond);

// Parsing alone, text already in memory: the part of the build that does not depend on the schemas.
void BM_ParseScene(benchmark::State& state, const char* name) {
    World w(options(), standard_services());
    auto file = scene_file(w, name);
    if (file.empty()) return state.SkipWithError("the scene is not in the build list");
    std::string text = read(file);
    for (auto _ : state) {
        Value v = parse_json(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_ParseScene, scene_day, "scene_day")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
