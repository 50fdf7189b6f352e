// busgame map: a level of "scene_day" seen from above, as an SVG: its roads, every tagged zone by
// its tag, the markers the scripts place the bus on, traffic paths, checkpoints and arrows, the
// autopilot's route; with a trace, the bus's driven track and where it entered each zone.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "app/commands.h"
#include "app/svg.h"
#include "app/trace_file.h"
#include "platform/components/render.h"
#include "platform/core/schema.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/standard_services.h"

namespace app {

namespace {

using engine::Object;
using engine::Value;
using engine::Vec3;

constexpr const char* kGameplay = "scene_day";
constexpr double kRegion = 2000; // metres between the levels' regions along x

struct MapArgs {
    int level = 1;
    std::string out;
    std::string trace;
};

[[noreturn]] void refuse(const std::string& line) {
    std::cerr << "busgame map: " << line << '\n';
    throw CLI::RuntimeError(2);
}

// A field of a component read through its schema.
const Value* field(const engine::Component& c, const std::string& name, Value& keep) {
    const engine::FieldInfo* f = c.type().field(name);
    if (!f) return nullptr;
    keep = f->get(c);
    return &keep;
}

// "path" or "path#Type" of a reference, as the schema gives it, back to the object.
Object* object_at(const engine::Scene& s, const Value& ref) {
    if (!ref.is_string()) return nullptr;
    std::string path = ref.as_string();
    if (auto hash = path.find('#'); hash != std::string::npos) path.erase(hash);
    return s.find(path);
}

engine::Component* component(const Object& o, const char* type) {
    const engine::TypeInfo* t = engine::TypeRegistry::global().find(type);
    return t ? o.find_component(*t) : nullptr;
}

// The four ground corners (x, z) of a box of `size` around `centre` in an object's frame.
std::vector<Pt> footprint(const Object& o, Vec3 centre, Vec3 size) {
    Vec3 s = o.lossy_scale();
    std::vector<Pt> out;
    for (auto [sx, sz] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        Vec3 local{centre.x * s.x + sx * size.x * s.x / 2, 0, centre.z * s.z + sz * size.z * s.z / 2};
        Vec3 p = o.position() + o.rotation() * local;
        out.push_back({p.x, p.z});
    }
    return out;
}

Pt ground(const Object& o) {
    return {o.position().x, o.position().z};
}

// Colours of the tags the game compares; any other tag gets grey.
std::string tag_colour(const std::string& tag) {
    static const std::map<std::string, std::string> colours{
        {"Pick", "#2e7d32"},      {"Pick_second", "#66bb6a"}, {"Drop", "#1565c0"},   {"Complete", "#f9a825"},
        {"stopvoice", "#8e24aa"}, {"StartAI", "#ef6c00"},     {"StopAI", "#d84315"}, {"EmergStop", "#c62828"},
        {"Water", "#0288d1"},     {"Fail", "#b71c1c"},        {"barier", "#6d4c41"}, {"cutscene", "#00838f"}};
    auto it = colours.find(tag);
    return it == colours.end() ? "#757575" : it->second;
}

struct TrackPoint {
    double time;
    Pt at;
    bool placed = false;
};
struct ZoneEntry {
    double time;
    std::string zone, tag;
    std::optional<Pt> at;
};

// The bus's positions and zone entries of a trace, in the x range of one region.
void read_track(const std::string& file, double x0, std::vector<TrackPoint>& track,
                std::vector<ZoneEntry>& zones) {
    int skipped = 0;
    try {
        skipped = read_trace_file(file, [&](TraceEvent&& e) {
            if (!e.has_number("x") || !e.has_number("z")) return;
            Pt at{e.number("x"), e.number("z")};
            if (std::abs(at.x - x0) >= kRegion / 2) return;
            if (e.kind == "bus") track.push_back({e.time, at, e.flag("placed")});
            if (e.kind == "zone") zones.push_back({e.time, e.str("zone"), e.str("tag"), at});
        });
    } catch (const engine::FileError& e) {
        refuse(std::string("--trace ") + e.what());
    }
    if (skipped)
        std::cerr << "busgame map: " << skipped << " lines of " << file << " are not trace events; skipped\n";
}

int draw_map(const GlobalOptions& options, const MapArgs& args) {
    check_output("map", "-o " + args.out, args.out, options);
    auto wo = options.world_options();
    wo.quiet = true;
    engine::World world(wo, engine::standard_services());
    int index = world.build_list().index_of(kGameplay);
    if (index < 0) refuse("no scene \"scene_day\" in the build list");
    std::vector<std::string> errors;
    const auto& entry = world.build_list().scenes[static_cast<std::size_t>(index)];
    // Built, never started: the map shows the content as the file has it, before any script runs.
    auto scene = engine::SceneLoader(world).load(entry.file, entry.name, index, errors);
    if (!scene) refuse(entry.file.string() + ": " + (errors.empty() ? "does not load" : errors.front()));

    const Object* gm_host = nullptr;
    engine::Component* gm = nullptr;
    std::vector<Object*> todo(scene->roots().begin(), scene->roots().end());
    std::vector<Object*> all;
    while (!todo.empty()) {
        Object* o = todo.back();
        todo.pop_back();
        all.push_back(o);
        todo.insert(todo.end(), o->children().begin(), o->children().end());
        if (!gm)
            if ((gm = component(*o, "GameManager"))) gm_host = o;
    }
    if (!gm) refuse(entry.file.string() + ": no GameManager");
    Value levels_v, start_v, dummy_v;
    const Value* levels = field(*gm, "Levels", levels_v);
    const Value* starts = field(*gm, "strtpos", start_v);
    const Value* dummies = field(*gm, "dummy_pos", dummy_v);
    int count = levels && levels->is_array() ? static_cast<int>(levels->size()) : 0;
    if (args.level < 1 || args.level > count)
        refuse("--level " + std::to_string(args.level) + ": there is no such level (levels are 1 to " +
               std::to_string(count) + ")");
    std::size_t li = static_cast<std::size_t>(args.level - 1);
    Object* root = object_at(*scene, levels->items()[li]);
    Object* start = starts && starts->size() > li ? object_at(*scene, starts->items()[li]) : nullptr;
    if (!root) refuse("Levels[" + std::to_string(li) + "] names no object");
    // The level's region: where its start is (levels that share a region share its x range).
    double x0 = std::round((start ? start->position().x : root->position().x) / kRegion) * kRegion;
    std::vector<const Object*> other_roots;
    for (auto& l : levels->items())
        if (Object* o = object_at(*scene, l); o && o != root) other_roots.push_back(o);
    auto under = [](const Object* o, const Object* r) {
        for (; o; o = o->parent())
            if (o == r) return true;
        return false;
    };
    auto in_level = [&](const Object& o) {
        if (std::abs(o.position().x - x0) >= kRegion / 2) return false;
        for (const Object* r : other_roots)
            if (under(&o, r) && !under(&o, root)) return false;
        return true;
    };

    Svg svg;
    // Ground first (water, pavements, roads, crossings), then zones, paths, markers, labels on top.
    const std::vector<std::pair<std::string, std::string>> ground_looks{
        {"water", "#4fc3f7"}, {"pavement", "#c9c6bd"}, {"road", "#555b61"}, {"zebra", "#eeeeee"}};
    for (auto& [material, fill] : ground_looks)
        for (Object* o : all) {
            if (!in_level(*o)) continue;
            auto shape = o->get_component<engine::Shape>();
            if (!shape || shape->material.name != material) continue;
            if (shape->kind == engine::Shape::Kind::Cylinder) {
                Vec3 s = o->lossy_scale();
                svg.circle(ground(*o), shape->size.x * s.x / 2, fill, "", 0, "");
            } else {
                svg.polygon(footprint(*o, shape->center, shape->size), fill, "", 0, "");
            }
        }
    int zones = 0;
    std::vector<std::pair<const Object*, std::vector<Pt>>> zone_boxes;
    for (Object* o : all) {
        if (!in_level(*o) || o->tag().empty() || o->tag() == "Untagged") continue;
        auto box = o->get_component<engine::Collider>();
        if (!box) continue;
        auto corners = footprint(*o, box->center(), box->size());
        std::string c = tag_colour(o->tag());
        std::string title = o->tag() + " \"" + o->name() + "\" " + o->path();
        if (!box->is_trigger()) {
            // A tagged solid body (an obstacle that fails the level): outlined, named by its tooltip.
            svg.polygon(corners, c, c, 0.15, title + " (solid)");
            continue;
        }
        svg.polygon(corners, c, c, 0.35, title);
        Pt mid = ground(*o);
        svg.label({mid.x, mid.y}, o->tag() + " " + o->name(), c, 1.0, title);
        zone_boxes.emplace_back(o, corners);
        ++zones;
    }
    for (Object* o : all) {
        if (!in_level(*o)) continue;
        if (component(*o, "Checkpoint")) {
            svg.circle(ground(*o), 2.5, "none", "#00bcd4", 0.9, "checkpoint " + o->path());
            svg.label(ground(*o), o->name(), "#00838f", 0.8, "checkpoint " + o->path());
        }
        if (component(*o, "MovingArrows")) {
            Vec3 f = o->rotation() * Vec3{0, 0, 4};
            Pt p = ground(*o);
            svg.arrow(p, {p.x + f.x, p.y + f.z}, "#ff9800", "arrows " + o->path());
        }
        // Traffic: every waypoint follower's path.
        if (auto* follower = component(*o, "WaypointFollower")) {
            Value keep;
            const Value* path = field(*follower, "path", keep);
            if (Object* p = path ? object_at(*scene, *path) : nullptr) {
                std::vector<Pt> line{ground(*o)};
                for (Object* w : p->children())
                    line.push_back(ground(*w));
                svg.polyline(line, "#ef6c00", 0.6, "6 4", "traffic path of " + o->path());
            }
        }
    }
    // The autopilot's route.
    if (Object* route = root->find_child("Route")) {
        std::vector<Pt> line;
        for (Object* w : route->children())
            line.push_back(ground(*w));
        svg.polyline(line, "#2962ff", 1.2, "", "autopilot route " + route->path());
        for (std::size_t i = 0; i < line.size(); ++i)
            svg.circle(line[i], 0.9, "#2962ff", "", 0,
                       "route waypoint " + std::to_string(i + 1) + " " + route->children()[i]->name());
    }
    // Markers by their index in GameManager's arrays.
    // dummy_pos is shared by index between levels; of the starts only this level's.
    auto markers = [&](const Value* list, const char* name, const std::string& colour, bool only_this) {
        if (!list || !list->is_array()) return;
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (only_this && i != li) continue;
            Object* m = object_at(*scene, list->items()[i]);
            if (!m || !in_level(*m)) continue;
            std::string label = std::string(name) + "[" + std::to_string(i) + "]";
            Pt p = ground(*m);
            Vec3 f = m->rotation() * Vec3{0, 0, 6};
            svg.arrow(p, {p.x + f.x, p.y + f.z}, colour, label + " " + m->path());
            svg.label({p.x + 3, p.y}, label, colour, 1.1, label + " " + m->path());
        }
    };
    markers(dummies, "dummy_pos", "#6a1b9a", false);
    markers(starts, "strtpos", "#000000", true);

    std::vector<TrackPoint> track;
    std::vector<ZoneEntry> entries;
    if (!args.trace.empty()) {
        read_track(args.trace, x0, track, entries);
        // One line per stretch driven; a placement by a script starts the next.
        std::vector<Pt> line;
        for (auto& t : track) {
            if (t.placed) {
                svg.polyline(line, "#d50000", 0.8, "", "driven track");
                line.clear();
            }
            line.push_back(t.at);
        }
        svg.polyline(line, "#d50000", 0.8, "", "driven track");
        for (auto& e : entries) {
            std::string title = "entered " + e.tag + " \"" + e.zone + "\" at " + svg_time(e.time);
            svg.circle(*e.at, 1.6, "#d50000", "#ffffff", 1, title);
        }
        if (track.empty())
            std::cerr << "busgame map: " << args.trace
                      << " has no bus positions in this level's region (autoplay writes them)\n";
    }
    svg.title =
        "Level " + std::to_string(args.level) + " of scene_day from above (" + std::to_string(zones) +
        " tagged zones" +
        (track.empty() ? ""
                       : ", driven track from " + std::filesystem::path(args.trace).filename().string()) +
        ")";
    std::ofstream out(args.out);
    if (!out) refuse("-o " + args.out + " cannot be written");
    out << svg.render_map();
    if (!out.flush()) refuse("-o " + args.out + " cannot be written");
    std::cout << "map: level " << args.level << " (" << gm_host->path() << "), " << zones << " zones, "
              << track.size() << " track points -> " << args.out << '\n';
    return 0;
}

} // namespace

void add_map_command(CLI::App& app, GlobalOptions& options) {
    auto args = std::make_shared<MapArgs>();
    auto* cmd = app.add_subcommand(
        "map",
        "Draw a level of scene_day from above as SVG: roads, tagged zones by tag, the markers "
        "(dummy_pos[k], strtpos[k]), traffic paths, checkpoints, arrows and the autopilot's route; with "
        "--trace the bus's driven track and where it entered each zone");
    cmd->add_option("--level", args->level, "Level number, 1 to 10")->required();
    cmd->add_option("-o,--output", args->out, "The SVG file to write")->required();
    cmd->add_option("--trace", args->trace, "A trace (busgame autoplay --trace) whose bus positions to draw");
    cmd->callback([&options, args] { draw_map(options, *args); });
}

} // namespace app
