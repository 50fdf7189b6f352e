// Loading the gameplay scene. Goals: "scene_day" with all ten levels loads (built, activated,
// first frame) in at most 20 ms, median of repetitions; `busgame validate` checks the whole build
// list in under a second. Without a committed "scene_day" the bench loads a generated scene of
// the same make-up: ten level regions of road, buildings, stops with riders and zones, traffic,
// checkpoints, plus the HUD and panels: about 3000 objects.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/menus/level_selection.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/validate.h"
#include "platform/services/standard_services.h"

using namespace engine;
using Json = nlohmann::ordered_json;

namespace {

// Sets only a name and a position; callers add active, tag, components and children as further
// keys. Small parts written inline, such as Kerb, Cam or the tyres, leave even the position out.
Json object(const std::string& name, std::vector<double> position = {0, 0, 0}) {
    return Json{{"name", name}, {"position", position}};
}
Json shape(const std::string& kind, std::vector<double> size, const std::string& material) {
    return Json{{"type", "Shape"}, {"kind", kind}, {"size", size}, {"material", material}};
}
// Zones, rings and the traffic car pass true for trigger; road tiles, houses and the bus pass
// false.
Json box(std::vector<double> size, bool trigger) {
    return Json{{"type", "BoxCollider"}, {"size", size}, {"is_trigger", trigger}};
}
Json rider(const std::string& name, double x) {
    Json r = object(name, {x, 0, 0});
    r["components"] = Json::array({shape("capsule", {0.5, 1.7, 0.5}, "rider"), Json{{"type", "Animator"}}});
    return r;
}
// Riders standing or boarding, with their own camera where a script turns the driving one off.
Json group(const std::string& name, int riders, bool camera, bool active) {
    Json g = object(name);
    g["active"] = active;
    g["children"] = Json::array();
    // Riders stand in a row 0.8 apart: four of them land at x 0, 0.8, 1.6 and 2.4.
    for (int i = 0; i < riders; ++i)
        g["children"].push_back(rider("Rider" + std::to_string(i), i * 0.8));
    // The three nested braces matter: the inner pair makes an object with one key, and the list
    // around it stays an array of that one object, which is the form components takes elsewhere.
    if (camera) g["children"].push_back(Json{{"name", "Cam"}, {"components", {{{"type", "Camera"}}}}});
    return g;
}
Json zone(const std::string& name, const std::string& tag, double z) {
    Json o = object(name, {0, 1, z});
    o["tag"] = tag;
    o["components"] = Json::array({box({8, 3, 6}, true)});
    o["children"] = Json::array({object("Marker")});
    return o;
}

// One level's region: a road of tiles, buildings either side, three stops, a held vehicle and its
// path, a ring chain, and the level's riders (their paths in the controller's arrays).
Json level(int i, Json& passengers, Json& markers) {
    // Regions lie 2000 apart along x, so Level1 sits at 0 and Level10 at 18000.
    double x0 = 2000.0 * i;
    Json root = object("Level" + std::to_string(i + 1), {x0, 0, 0});
    root["active"] = false;
    // ch points into root, and an ordered_json object keeps its members in a vector. Adding
    // another key to root from here on could move them and leave ch dangling, so name, position
    // and active are all set before it.
    Json& ch = root["children"] = Json::array();
    Json approach = object("Approach");
    approach["children"] = Json::array();
    for (int a = 0; a < 4; ++a) {
        Json arrow = object("Arrow" + std::to_string(a), {3, 0, 20.0 + a * 5});
        arrow["components"] = Json::array({shape("cone", {0.6, 0.6, 0.6}, "arrow")});
        approach["children"].push_back(arrow);
    }
    ch.push_back(approach);
    Json road = object("Road");
    road["children"] = Json::array();
    // Tiles are 10 long and 10 apart, so 60 of them join without gaps, centred from z 0 to 590.
    for (int t = 0; t < 60; ++t) {
        Json tile = object("Tile" + std::to_string(t), {0, 0, t * 10.0});
        tile["components"] = Json::array({shape("box", {8, 0.1, 10}, "road"), box({8, 0.1, 10}, false)});
        tile["children"] =
            Json::array({Json{{"name", "Kerb"}, {"components", {shape("box", {0.3, 0.2, 10}, "kerb")}}}});
        road["children"].push_back(tile);
    }
    ch.push_back(road);
    Json town = object("Buildings");
    town["children"] = Json::array();
    // Even houses stand at x 14 and odd ones at -14 after the sign test reversed: b % 2 is nonzero
    // for odd b, which gives 14 to odd and -14 to even. Along one side they are 30 apart.
    for (int b = 0; b < 40; ++b) {
        Json house = object("House" + std::to_string(b), {b % 2 ? 14.0 : -14.0, 0, b * 15.0});
        house["components"] = Json::array({shape("box", {10, 8, 12}, "bricks"), box({10, 8, 12}, false)});
        house["children"] =
            Json::array({Json{{"name", "Roof"}, {"components", {shape("box", {11, 1, 13}, "roof")}}},
                         Json{{"name", "Door"}, {"components", {shape("box", {1, 2, 0.1}, "wood")}}}});
        town["children"].push_back(house);
    }
    ch.push_back(town);
    const char* tags[] = {"Pick", "Pick_second", "Drop"};
    // The stops come at z 150, 300 and 450, one for each tag.
    for (int s = 0; s < 3; ++s) {
        double z = 150.0 + s * 150;
        Json stop = object("Stop" + std::to_string(s + 1), {6, 0, z});
        stop["children"] = Json::array(
            {zone("Zone", tags[s], 0), group("Waiting", 4, false, true), group("Boarding", 4, true, false)});
        // These paths repeat the names given to the level, stop and groups, so a rename must be
        // made in both places. Each stop appends Waiting then Boarding, six entries a level:
        // Level3's Stop2 (i 2, s 1) fills entries 14 and 15.
        std::string base = "/Level" + std::to_string(i + 1) + "/Stop" + std::to_string(s + 1);
        passengers.push_back(base + "/Waiting");
        passengers.push_back(base + "/Boarding");
        ch.push_back(stop);
        // Markers hang under one shared root rather than under the level, so x0 has to be added
        // here, while the stop itself leaves it to its level's root.
        Json m = object("Marker" + std::to_string(i) + "_" + std::to_string(s), {x0 + 2, 0, z});
        markers["children"].push_back(m);
    }
    Json path = object("TrafficPath");
    path["children"] = Json::array();
    for (int w = 0; w < 8; ++w)
        path["children"].push_back(object("W" + std::to_string(w), {-3, 0, 500.0 - w * 60}));
    ch.push_back(path);
    Json car = object("Traffic", {-3, 0, 520});
    // The paths are plain text at this point: "../TrafficPath" names a sibling and "./Tyre0" a
    // child that is added only below. The names must agree by the time the scene is loaded.
    car["components"] = Json::array(
        {shape("box", {2, 1.5, 4.5}, "car"), box({2, 1.5, 4.5}, true),
         Json{{"type", "WaypointFollower"}, {"path", "../TrafficPath"}, {"enabled", false}},
         Json{{"type", "StopAI"}, {"bus_go3_1_tyre", {"./Tyre0", "./Tyre1", "./Tyre2", "./Tyre3"}}}});
    car["children"] = Json::array();
    for (int t = 0; t < 4; ++t)
        car["children"].push_back(Json{{"name", "Tyre" + std::to_string(t)},
                                       {"components", {{{"type", "TyreSpinner"}, {"enabled", false}}}}});
    ch.push_back(car);
    Json rings = object("Checkpoints");
    rings["active"] = false;
    rings["children"] = Json::array();
    for (int r = 0; r < 10; ++r) {
        Json ring = object("Ring" + std::to_string(r), {0, 0, 60.0 + r * 50});
        ring["active"] = r == 0;
        ring["components"] = Json::array({shape("cylinder", {6, 0.1, 6}, "ring"), box({6, 3, 2}, true)});
        ring["children"] = Json::array({object("Mark")});
        rings["children"].push_back(ring);
    }
    // Links each ring to the next: Ring3 names "../Ring4", and Ring9 ends the chain with null.
    // Both arms are wrapped in Json because a conditional needs one common type.
    for (int r = 0; r < 10; ++r)
        rings["children"][r]["components"].push_back(
            Json{{"type", "Checkpoint"},
                 {"checkpoint", "./Mark"},
                 {"str", r < 9 ? Json("../Ring" + std::to_string(r + 1)) : Json(nullptr)}});
    ch.push_back(rings);
    return root;
}

// The one binding of each button aims at the root object "GameManager", so that object's name and
// component type must stay as they are below.
Json ui(const std::string& name, const std::string& op) {
    Json o = object(name);
    o["components"] =
        Json::array({Json{{"type", "UiRect"}, {"size", {120, 40}}},
                     Json{{"type", "Button"},
                          {"bindings", {{{"target", "/GameManager"}, {"type", "GameManager"}, {"op", op}}}}},
                     Json{{"type", "Text"}, {"text", name}}});
    return o;
}

// Each level comes to 325 objects: 1 root, 5 for the approach, 121 for the road, 121 for
// buildings, 42 for stops, 9 for the path, 5 for the car and 21 for rings. Ten levels and 78
// shared objects make 3328.
std::string generated_scene_day() {
    Json objects = Json::array();
    Json passengers = Json::array();
    Json markers = object("Markers");
    markers["children"] = Json::array();
    Json levels = Json::array(), starts = Json::array(), goals = Json::array();
    // levels, starts and goals are filled in step, so one index picks a matching set: index 2
    // gives "/Level3", "/Markers/Start2" and "/Confetti2". Only the level names count from 1.
    for (int i = 0; i < 10; ++i) {
        objects.push_back(level(i, passengers, markers));
        levels.push_back("/Level" + std::to_string(i + 1));
        Json start = object("Start" + std::to_string(i), {2000.0 * i, 0, 0});
        markers["children"].push_back(start);
        starts.push_back("/Markers/Start" + std::to_string(i));
        Json confetti = object("Confetti" + std::to_string(i));
        confetti["active"] = false;
        objects.push_back(confetti);
        goals.push_back("/Confetti" + std::to_string(i));
    }
    // push_back copies, so markers goes in only after the loop has given it all its children.
    objects.push_back(markers);
    Json hud = object("HUD");
    hud["active"] = false;
    hud["children"] = Json::array();
    for (const char* op : {"pause", "ReverseSound", "Indicator_Left", "Indicator_Right", "Indicator_Hazard",
                           "HeadLights", "Horn", "BusMirrors"})
        hud["children"].push_back(ui(op, op));
    objects.push_back(hud);
    for (const char* panel : {"FailPanel", "PausePanel", "CompletePanel"}) {
        Json p = object(panel);
        p["active"] = false;
        p["children"] = Json::array({ui("Restart", "restart"), ui("Home", "home"), ui("Resume", "resume")});
        objects.push_back(p);
    }
    Json bus = object("Bus");
    bus["tag"] = "Player";
    bus["components"] = Json::array({Json{{"type", "RigidBody"}, {"mass", 12000}}, box({2.5, 3, 11}, false),
                                     Json{{"type", "BusController"}}});
    // parameters needs its double braces to become an object with the key "door"; single ones
    // would make an array of two strings.
    bus["children"] = Json::array({Json{
        {"name", "Door"}, {"components", {{{"type", "Animator"}, {"parameters", {{"door", "int"}}}}}}}});
    objects.push_back(bus);
    Json camera = object("DrivingCamera");
    camera["components"] = Json::array({Json{{"type", "Camera"}}});
    objects.push_back(camera);
    objects.push_back(object("Cover"));
    // back() is the object just pushed, so this must directly follow its push_back.
    objects.back()["active"] = false;
    objects.push_back(object("EngineStart"));
    objects.back()["active"] = false;
    // The arrays are copied in here, so they have to be complete by now.
    Json gm = {{"type", "GameManager"},
               {"strtpos", starts},
               {"Levels", levels},
               {"Partiocles", goals},
               {"Pannels", {"/FailPanel", "/PausePanel"}},
               {"passenger", passengers},
               {"Player", "/Bus"},
               {"uiHide", "/HUD"},
               {"rcc_cam", "/DrivingCamera"},
               {"rccCamera", "/DrivingCamera"},
               {"engineStart", "/EngineStart"},
               {"black_panel", "/Cover"},
               {"compenel", "/CompletePanel"},
               {"_bus_door", "/Bus/Door"}};
    Json manager = object("GameManager");
    manager["components"] = Json::array({gm});
    objects.push_back(manager);
    return Json{{"objects", objects}}.dump();
}

// The assets folder holding "scene_day": $BUSGAME_ASSETS or the game's own when it has one, else a
// generated one.
std::filesystem::path assets() {
    WorldOptions o;
    o.quiet = true;
    // An empty variable counts as unset and leaves the default folder in place.
    if (const char* dir = std::getenv("BUSGAME_ASSETS"); dir && *dir) o.assets_dir = dir;
    World w(o, engine::standard_services());
    if (w.build_list().index_of("scene_day") >= 0) return w.options().assets_dir;
    // The folder name is fixed, so a later run overwrites these files instead of adding more.
    auto dir = std::filesystem::temp_directory_path() / "busgame-scene-day-bench";
    std::filesystem::create_directories(dir / "scenes");
    // The unnamed stream closes at the end of the statement, so the text is written out before any
    // world opens the folder.
    std::ofstream(dir / "scenes" / "scene_day.json") << generated_scene_day();
    std::ofstream(dir / "scenes" / "build.json")
        << R"({"scenes": [{"name": "scene_day", "file": "scene_day.json"}]})";
    return dir;
}

WorldOptions options() {
    // A static local, so the search and any generating happen once per process, on the first call.
    // Benchmarks call this before their timed loops, which keeps that cost out of the figures.
    static const std::filesystem::path dir = assets();
    WorldOptions o;
    o.quiet = true;
    o.assets_dir = dir;
    return o;
}

// What a player waits for: the scene built and activated, its first frame run (the copy it
// replaces unloads inside the same frame, as a restart does).
void BM_LoadSceneDay(benchmark::State& state) {
    // LevelNo lives outside the World, so each run sets it for itself; 0 and 9 are the first and
    // last index of the ten generated levels.
    game::LevelSelection::LevelNo = static_cast<int>(state.range(0));
    // One world serves all iterations of a run, so from the second on each load replaces the scene
    // before it.
    World w(options(), engine::standard_services());
    for (auto _ : state) {
        w.load_scene("scene_day");
        w.frame();
        // Checked only after the frame has run. SkipWithError does not leave a range-for loop by
        // itself, hence the break.
        if (!w.scene() || w.scene()->name() != "scene_day") {
            state.SkipWithError(w.last_load_errors().empty() ? "not loaded"
                                                             : w.last_load_errors().front().c_str());
            break;
        }
    }
    if (w.scene()) state.counters["objects"] = static_cast<double>(w.scene()->object_count());
}
// The goal is a median, so ten repetitions are run and only their aggregates are printed.
BENCHMARK(BM_LoadSceneDay)
    ->Arg(0)
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// Parsing and building alone, without activation.
void BM_BuildSceneDay(benchmark::State& state) {
    World w(options(), engine::standard_services());
    // index_of gives a negative number for a missing scene; cast to size_t it becomes huge, and
    // at() throws instead of reading out of bounds.
    auto file = w.build_list().scenes.at(static_cast<std::size_t>(w.build_list().index_of("scene_day"))).file;
    for (auto _ : state) {
        std::vector<std::string> errors;
        // The scene is local to the loop body, so its destruction is timed along with the build.
        auto scene = SceneLoader(w).load(file, "scene_day", 0, errors);
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_BuildSceneDay)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The share of that which is reading the JSON text into a document.
void BM_ParseSceneDay(benchmark::State& state) {
    World w(options(), engine::standard_services());
    auto file = w.build_list().scenes.at(static_cast<std::size_t>(w.build_list().index_of("scene_day"))).file;
    // The file is read once, before the loop, so disk time stays out of the parse figure.
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses round the first argument keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        auto doc = Json::parse(text);
        benchmark::DoNotOptimize(doc);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseSceneDay)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// What `busgame validate` does with it: build and run every content check.
void BM_ValidateSceneDay(benchmark::State& state) {
    World w(options(), engine::standard_services());
    int index = w.build_list().index_of("scene_day");
    for (auto _ : state) {
        // Covers this one scene, while the goal of under a second is for the whole build list.
        auto report = validate_scene(w, index);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ValidateSceneDay)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
