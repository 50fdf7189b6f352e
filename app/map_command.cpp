// busgame map: a level of the gameplay scene seen from above, as an SVG: its roads, every tagged zone by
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
#include "game/level/level_plan.h"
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

// An empty trace means that the map is drawn without a driven track.
struct MapArgs {
    int level = 1;
    std::string out;
    std::string trace;
};

// The thrown type derives from std::runtime_error, so call this outside any try that catches that,
// as the handlers in this command do.
[[noreturn]] void refuse(const std::string& line) {
    std::cerr << "busgame map: " << line << '\n';
    throw CLI::RuntimeError(2);
}

// A field of a component read through its schema.
const Value* field(const engine::Component& c, const std::string& name, Value& keep) {
    // The value is copied into the caller's keep and the result points at it, so it is good only
    // while keep lives and is not refilled. A component type without such a field gives null.
    const engine::FieldInfo* f = c.type().field(name);
    if (!f) return nullptr;
    keep = f->get(c);
    return &keep;
}

// "path" or "path#Type" of a reference, as the schema gives it, back to the object.
Object* object_at(const engine::Scene& s, const Value& ref) {
    // "A/B#T" is looked up as "A/B"; a path without a hash is used whole. A field that holds no
    // string, such as an unset reference, gives null.
    if (!ref.is_string()) return nullptr;
    std::string path = ref.as_string();
    if (auto hash = path.find('#'); hash != std::string::npos) path.erase(hash);
    return s.find(path);
}

// The type is found by name at run time, so a name the registry does not know gives null and
// callers must test the result.
engine::Component* component(const Object& o, const char* type) {
    const engine::TypeInfo* t = engine::TypeRegistry::global().find(type);
    return t ? o.find_component(*t) : nullptr;
}

// The four ground corners (x, z) of a box of `size` around `centre` in an object's frame.
std::vector<Pt> footprint(const Object& o, Vec3 centre, Vec3 size) {
    // Each corner is scaled, turned and moved into the world, then its height is dropped. A
    // centred box of 4 by 10 at scale 2 in x and 1 in z has its corners at 4 and 5 either side of
    // the middle before turning. The sign pairs go round the box in order, so the outline does not
    // cross itself.
    Vec3 s = o.lossy_scale();
    std::vector<Pt> out;
    for (auto [sx, sz] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        Vec3 local{centre.x * s.x + sx * size.x * s.x / 2, 0, centre.z * s.z + sz * size.z * s.z / 2};
        Vec3 p = o.position() + o.rotation() * local;
        out.push_back({p.x, p.z});
    }
    return out;
}

// The map's second coordinate is the world's z, here and wherever a Pt is made.
Pt ground(const Object& o) {
    return {o.position().x, o.position().z};
}

// placed marks a position a script put the bus at, where the driven line has to break.
struct TrackPoint {
    double time;
    Pt at;
    bool placed = false;
};
// read_track fills in at for each entry it adds, and draw_map relies on that when it dereferences
// it.
struct ZoneEntry {
    double time;
    std::string zone, tag;
    std::optional<Pt> at;
};

// The bus's positions and zone entries of a trace, in the level's region.
void read_track(const std::string& file, const game::LevelPlan& plan, std::vector<TrackPoint>& track,
                std::vector<ZoneEntry>& zones) {
    int skipped = 0;
    try {
        skipped = read_trace_file(file, [&](TraceEvent&& e) {
            // Events without a position are passed over silently; the count reported below is of
            // lines that are not trace events at all.
            if (!e.has_number("x") || !e.has_number("z")) return;
            Pt at{e.number("x"), e.number("z")};
            // The region is decided by x alone, so a trace of several levels gives only the part
            // driven in this one.
            if (!plan.in_region(at.x)) return;
            if (e.kind == "bus") track.push_back({e.time, at, e.flag("placed")});
            if (e.kind == "zone") zones.push_back({e.time, e.str("zone"), e.str("tag"), at});
        });
    } catch (const engine::FileError& e) {
        refuse(std::string("--trace ") + e.what());
    }
    if (skipped)
        std::cerr << "busgame map: " << skipped << " lines of " << file << " are not trace events; skipped\n";
}

// Checks the output name, loads the scene, picks the level, draws layer by layer and writes the
// file last. It returns 0 or throws; a problem with the input leaves through refuse.
int draw_map(const GlobalOptions& options, const MapArgs& args) {
    check_output("map", "-o " + args.out, args.out, options);
    auto wo = options.world_options();
    wo.quiet = true;
    engine::World world(wo, engine::standard_services());
    int index = world.build_list().index_of(game::kGameplayScene);
    // Has to come before the cast below, which would turn a negative index into a huge one.
    if (index < 0) refuse(std::string("no scene \"") + game::kGameplayScene + "\" in the build list");
    std::vector<std::string> errors;
    const auto& entry = world.build_list().scenes[static_cast<std::size_t>(index)];
    // Built, never started: the map shows the content as the file has it, before any script runs.
    auto scene = engine::SceneLoader(world).load(entry.file, entry.name, index, errors);
    if (!scene) refuse(entry.file.string() + ": " + (errors.empty() ? "does not load" : errors.front()));

    // Walks the tree with a stack of its own instead of recursion. all ends up holding the objects
    // under every root, each parent ahead of its children, and the drawing passes below go through
    // it in that order.
    std::vector<Object*> todo(scene->roots().begin(), scene->roots().end());
    std::vector<Object*> all;
    while (!todo.empty()) {
        Object* o = todo.back();
        todo.pop_back();
        all.push_back(o);
        todo.insert(todo.end(), o->children().begin(), o->children().end());
    }
    // The upper bound comes from the scene itself; a negative count means that it has no
    // GameManager.
    int count = game::level_count(*scene);
    if (count < 0) refuse(entry.file.string() + ": no GameManager");
    if (args.level < 1 || args.level > count)
        refuse("--level " + std::to_string(args.level) + ": there is no such level (levels are 1 to " +
               std::to_string(count) + ")");
    game::LevelPlan plan;
    try {
        plan = game::level_plan(*scene, args.level);
    } catch (const std::runtime_error& e) {
        refuse(e.what());
    }
    auto in_level = [&](const Object& o) { return plan.in_level(o); };

    Svg svg;
    // Ground first, then zones, paths, markers, labels on top.
    for (auto& [material, fill] : game::ground_looks())
        for (Object* o : all) {
            // The objects are gone through once per material, so the order of ground_looks()
            // decides which surface is drawn over which.
            if (!in_level(*o)) continue;
            auto shape = o->get_component<engine::Shape>();
            if (!shape || shape->material.name != material) continue;
            if (shape->kind == engine::Shape::Kind::Cylinder) {
                // The radius comes from x alone: a size of 6 at scale 2 gives 6.
                Vec3 s = o->lossy_scale();
                svg.circle(ground(*o), shape->size.x * s.x / 2, fill, "", 0, "");
            } else {
                svg.polygon(footprint(*o, shape->center, shape->size), fill, "", 0, "");
            }
        }
    int zones = 0;
    std::vector<std::pair<const Object*, std::vector<Pt>>> zone_boxes;
    for (Object* o : all) {
        // A zone needs both a real tag and a collider; an object without a collider has no outline
        // to draw.
        if (!in_level(*o) || o->tag().empty() || o->tag() == "Untagged") continue;
        auto box = o->get_component<engine::Collider>();
        if (!box) continue;
        auto corners = footprint(*o, box->center(), box->size());
        std::string c = game::tag_colour(o->tag());
        std::string title = o->tag() + " \"" + o->name() + "\" " + o->path();
        // Only triggers go on to the zone count in the title and the closing line; solid bodies
        // are drawn and left out of it.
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
        if (game::is_checkpoint(*o)) {
            svg.circle(ground(*o), 2.5, "none", "#00bcd4", 0.9, "checkpoint " + o->path());
            svg.label(ground(*o), o->name(), "#00838f", 0.8, "checkpoint " + o->path());
        }
        if (game::is_guide_arrows(*o)) {
            // Four units along the object's own forward axis, turned into the world: unrotated at
            // (10, 20), the arrow ends at (10, 24).
            Vec3 f = o->rotation() * Vec3{0, 0, 4};
            Pt p = ground(*o);
            svg.arrow(p, {p.x + f.x, p.y + f.z}, "#ff9800", "arrows " + o->path());
        }
        // Traffic: every waypoint follower's path.
        if (auto* follower = component(*o, "WaypointFollower")) {
            // Declared out here because path points into it for as long as the path is being
            // looked up.
            Value keep;
            const Value* path = field(*follower, "path", keep);
            if (Object* p = path ? object_at(*scene, *path) : nullptr) {
                // The line begins where the follower itself stands, then takes the path's children
                // in their order.
                std::vector<Pt> line{ground(*o)};
                for (Object* w : p->children())
                    line.push_back(ground(*w));
                svg.polyline(line, "#ef6c00", 0.6, "6 4", "traffic path of " + o->path());
            }
        }
    }
    // The autopilot's route.
    if (const Object* route = plan.route) {
        std::vector<Pt> line;
        for (Object* w : route->children())
            line.push_back(ground(*w));
        svg.polyline(line, "#2962ff", 1.2, "", "autopilot route " + route->path());
        // line was filled from the same children in the same order, so index i fits both; the
        // tooltips count from 1.
        for (std::size_t i = 0; i < line.size(); ++i)
            svg.circle(line[i], 0.9, "#2962ff", "", 0,
                       "route waypoint " + std::to_string(i + 1) + " " + route->children()[i]->name());
    }
    // The markers the scripts place the bus on.
    for (auto& m : plan.markers) {
        Pt p = ground(*m.at);
        // The arrow shows which way the bus faces when placed there; the label is shifted 3 units
        // in x to stand beside the marker's point.
        Vec3 f = m.at->rotation() * Vec3{0, 0, 6};
        svg.arrow(p, {p.x + f.x, p.y + f.z}, m.colour, m.label + " " + m.at->path());
        svg.label({p.x + 3, p.y}, m.label, m.colour, 1.1, m.label + " " + m.at->path());
    }

    std::vector<TrackPoint> track;
    std::vector<ZoneEntry> entries;
    if (!args.trace.empty()) {
        read_track(args.trace, plan, track, entries);
        // One line per stretch driven; a placement by a script starts the next.
        std::vector<Pt> line;
        for (auto& t : track) {
            // The placed point opens the new stretch, so no line is drawn across the jump: points
            // A, B, then C placed, then D give the lines A-B and C-D.
            if (t.placed) {
                svg.polyline(line, "#d50000", 0.8, "", "driven track");
                line.clear();
            }
            line.push_back(t.at);
        }
        // The last stretch has no placement after it to draw it, so it is drawn here.
        svg.polyline(line, "#d50000", 0.8, "", "driven track");
        for (auto& e : entries) {
            std::string title = "entered " + e.tag + " \"" + e.zone + "\" at " + svg_time(e.time);
            svg.circle(*e.at, 1.6, "#d50000", "#ffffff", 1, title);
        }
        // Only a warning: the map is still written, without a track.
        if (track.empty())
            std::cerr << "busgame map: " << args.trace
                      << " has no bus positions in this level's region (autoplay writes them)\n";
    }
    svg.title =
        "Level " + std::to_string(args.level) + " of " + game::kGameplayScene + " from above (" +
        std::to_string(zones) + " tagged zones" +
        (track.empty() ? ""
                       : ", driven track from " + std::filesystem::path(args.trace).filename().string()) +
        ")";
    // Opened only once everything is drawn, so the refusals above leave an earlier map as it was.
    std::ofstream out(args.out);
    if (!out) refuse("-o " + args.out + " cannot be written");
    out << svg.render_map();
    // Flushing here brings out a write error, such as a full disk, that the destructor would
    // swallow.
    if (!out.flush()) refuse("-o " + args.out + " cannot be written");
    std::cout << "map: level " << args.level << " (" << plan.manager->path() << "), " << zones << " zones, "
              << track.size() << " track points -> " << args.out << '\n';
    return 0;
}

} // namespace

void add_map_command(CLI::App& app, GlobalOptions& options) {
    auto args = std::make_shared<MapArgs>();
    auto* cmd = app.add_subcommand(
        "map",
        "Draw a level of the gameplay scene from above as SVG: roads, tagged zones by tag, the markers the "
        "level scripts place the bus on (labelled by their field and index), traffic paths, checkpoints, "
        "arrows and the autopilot's route; with --trace the bus's driven track and where it entered each "
        "zone");
    // The number's range is not checked here, since the level count is known only once draw_map
    // has loaded the scene.
    cmd->add_option("--level", args->level, "Level number, 1 to 10")->required();
    cmd->add_option("-o,--output", args->out, "The SVG file to write")->required();
    cmd->add_option("--trace", args->trace, "A trace (busgame autoplay --trace) whose bus positions to draw");
    // The return value can be dropped because draw_map reports its failures by throwing. args is
    // shared since this runs after the function has returned.
    cmd->callback([&options, args] { draw_map(options, *args); });
}

} // namespace app
