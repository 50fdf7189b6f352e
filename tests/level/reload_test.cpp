// The gameplay scene loaded again (a restart, the next level) is a copy of a build of its file
// that is kept aside and never runs. It must start exactly as a fresh build does, however much the
// scene it replaces was played: the same objects, components, fields and physics bodies.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/menus/level_selection.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/standard_services.h"
#include "platform/ui/ui.h"

namespace {

using engine::Object;
using engine::Scene;

std::string exact(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%a", x);
    return buf;
}
std::string exact(engine::Vec3 v) {
    return exact(v.x) + " " + exact(v.y) + " " + exact(v.z);
}
std::string exact(engine::Quat q) {
    return exact(q.x) + " " + exact(q.y) + " " + exact(q.z) + " " + exact(q.w);
}

// One line per object and per component field, in the scene's order, numbers to the bit. `poses`
// adds where each object is in the world, once the scene runs.
void describe(const Object& o, bool poses, std::vector<std::string>& out) {
    std::string at = o.path();
    out.push_back(at + " tag=" + o.tag() + " active=" + std::to_string(o.active_self()) +
                  std::to_string(o.active_in_hierarchy()) + " local=" + exact(o.local_position()) + " / " +
                  exact(o.local_rotation()) + " / " + exact(o.local_scale()));
    if (poses) out.push_back(at + " world=" + exact(o.position()) + " / " + exact(o.rotation()));
    for (std::size_t i = 0; i < o.components().size(); ++i) {
        const engine::Component& c = *o.components()[i];
        std::string which = at + "#" + std::to_string(i) + " " + c.type().name;
        out.push_back(which + " enabled=" + std::to_string(c.enabled()) +
                      " live=" + std::to_string(c.live()));
        for (auto& f : c.type().fields) {
            if (f.is_static || !f.get) continue;
            std::string value;
            try {
                value = engine::to_json(f.get(c));
            } catch (const std::exception& e) {
                value = std::string("throws ") + e.what();
            }
            out.push_back(which + "." + f.name + "=" + value);
        }
    }
    for (auto* ch : o.children())
        describe(*ch, poses, out);
}

std::vector<std::string> describe(const Scene& s, bool poses) {
    std::vector<std::string> out;
    out.push_back("objects " + std::to_string(s.object_count()));
    if (s.templates_root())
        for (auto* t : s.templates_root()->children())
            describe(*t, false, out);
    for (auto* r : s.roots())
        describe(*r, poses, out);
    return out;
}

// The first line that differs, for a message that says where.
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return "line " + std::to_string(i) + ":\n  " + a[i] + "\n  " + b[i];
    return a.size() == b.size() ? ""
                                : "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

engine::WorldOptions options() {
    engine::WorldOptions o;
    o.quiet = true;
    o.assets_dir = std::string(BUSGAME_SOURCE_DIR) + "/assets";
    return o;
}

// Level 2 started, the bus driven for a while (traffic, riders, stops and panels moving), then the
// scene loaded again and run for half a second: what that reload looks like.
struct Played {
    std::vector<std::string> kept_build, fresh_build; // before the reload (copies only)
    std::vector<std::string> reloaded;
};
Played play(engine::WorldServices services, std::optional<engine::BuiltScenes>* built) {
    Played p;
    engine::World w(options(), std::move(services));
    game::LevelSelection::LevelNo = 1;
    w.load_scene("scene_day");
    w.frame();
    w.scene()->find("/Canvas/engineStart")->get_component<engine::Button>()->press();
    auto& input = w.system<engine::Input>();
    input.set_key("up", true);
    input.set_axis("Horizontal", 0.3);
    for (int i = 0; i < 600; ++i)
        w.frame();
    input.set_key("up", false);
    input.set_axis("Horizontal", 0);
    auto file = w.build_list().scenes.at(static_cast<std::size_t>(w.build_list().index_of("scene_day"))).file;
    if (built) {
        const Scene* kept = (*built)->find(file, w);
        EXPECT_NE(kept, nullptr);
        if (kept) p.kept_build = describe(*kept, false);
        std::vector<std::string> errors;
        auto fresh = engine::SceneLoader(w).load(file, "scene_day", w.scene()->build_index(), errors);
        EXPECT_TRUE(fresh) << errors.front();
        if (fresh) p.fresh_build = describe(*fresh, false);
    }
    w.load_scene("scene_day");
    for (int i = 0; i < 30; ++i)
        w.frame();
    // Gone before the scene is looked at: a reference left pointing into it reads as missing.
    if (built) built->reset();
    p.reloaded = describe(*w.scene(), true);
    return p;
}

TEST(Reload, AReloadedGameplaySceneStartsAsAFreshBuildDoes) {
    std::optional<engine::BuiltScenes> built(std::in_place);
    engine::WorldServices copying = engine::standard_services();
    copying.scenes = [&built](engine::World& w, const std::filesystem::path& file, const std::string& name,
                              int index, std::vector<std::string>& errors) {
        return engine::SceneLoader(w, &*built).load(file, name, index, errors);
    };
    engine::WorldServices building = engine::standard_services();
    building.scenes = [](engine::World& w, const std::filesystem::path& file, const std::string& name,
                         int index, std::vector<std::string>& errors) {
        return engine::SceneLoader(w).load(file, name, index, errors);
    };
    Played copied = play(copying, &built);
    Played fresh = play(building, nullptr);

    ASSERT_GT(copied.kept_build.size(), 3000u);
    EXPECT_EQ(first_difference(copied.kept_build, copied.fresh_build), "")
        << "the kept build, after its copy was played";
    ASSERT_GT(fresh.reloaded.size(), 3000u);
    EXPECT_EQ(first_difference(copied.reloaded, fresh.reloaded), "")
        << "reloaded as a copy and as a fresh build";
}

} // namespace
