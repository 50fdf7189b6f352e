#pragma once
// A headless world on the menu fixture scenes, with helpers to reach their objects, call their
// operations as a button would, and read the trace.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/menus/level_selection.h"
#include "platform/core/world.h"
#include "platform/services/preferences.h"
#include "platform/services/standard_services.h"

namespace test {

class MenuWorld : public ::testing::Test {
protected:
    std::unique_ptr<engine::World> world;

    void SetUp() override {
        game::LevelSelection::LevelNo = 0;
        make_world(true);
    }

    // On the menu fixtures, or with `game_scenes` on the game's own screens.
    void make_world(bool ads, bool game_scenes = false) {
        engine::WorldOptions o;
        o.quiet = true;
        o.ads = ads;
        o.assets_dir = game_scenes ? std::string(BUSGAME_SOURCE_DIR) + "/assets"
                                   : std::string(BUSGAME_FIXTURES) + "/menus";
        world = std::make_unique<engine::World>(o, engine::standard_services());
    }

    // Loads a scene and runs its first frame (creation, enable and start hooks).
    void open(const std::string& scene) {
        world->load_scene(scene);
        world->frame();
        ASSERT_NE(world->scene(), nullptr);
        ASSERT_EQ(world->scene()->name(), scene)
            << "load failed: "
            << (world->last_load_errors().empty() ? std::string("?") : world->last_load_errors().front());
    }

    engine::Object& at(const std::string& path) {
        engine::Object* o = world->scene()->find(path);
        if (!o) throw std::runtime_error("no object at " + path);
        return *o;
    }
    bool active(const std::string& path) { return at(path).active_self(); }

    template <class T>
    T& component(const std::string& path) {
        auto r = at(path).get_component<T>();
        if (!r) throw std::runtime_error("no component on " + path);
        return *r;
    }

    // Calls an operation as the engine calls into the game: a missing reference ends it quietly.
    void call(engine::Component& target, const std::string& op, const engine::Arg& arg = {}) {
        world->guard(op, [&] { engine::call_operation(target, op, arg); });
    }

    engine::PreferenceStore& prefs() { return world->prefs(); }

    // The trace events of a kind, from `from` on.
    std::vector<engine::TraceEvent> events(const std::string& kind, std::size_t from = 0) const {
        std::vector<engine::TraceEvent> out;
        auto& all = world->trace().events();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].kind == kind) out.push_back(all[i]);
        return out;
    }

    // Ad requests as "request position" lines, from `from` on.
    std::vector<std::string> ad_requests(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (auto& e : events("ad", from)) {
            std::string line = e.data.find("request")->as_string();
            if (const engine::Value* p = e.data.find("position")) line += " " + p->as_string();
            out.push_back(line);
        }
        return out;
    }

    // The game times of the loads of `scene`.
    std::vector<double> load_times(const std::string& scene) const {
        std::vector<double> out;
        for (auto& e : events("scene_load"))
            if (e.data.find("scene")->as_string() == scene) out.push_back(engine::to_seconds(e.game_nanos));
        return out;
    }
};

} // namespace test
