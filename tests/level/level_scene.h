#pragma once
// A small headless gameplay scene built in code: a level controller whose every reference is
// filled, a sound director with named clips, the bus, the driving camera and the panels. Objects
// are named after the field (or "field" + index for array entries) that refers to them.
#include <map>
#include <string>
#include <vector>

#include "game/controls/music_cntrl.h"
#include "game/level/game_manager.h"
#include "game/menus/level_selection.h"
#include "platform/components/motion.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/services/preferences.h"
#include "platform/services/standard_services.h"

namespace test {

struct SceneOptions {
    int level = 0;
    int memory_mb = 4096;
    bool ads = true;
};

inline engine::WorldOptions world_options(const SceneOptions& o) {
    engine::WorldOptions w;
    w.quiet = true;
    w.assets_dir = std::filesystem::path(BUSGAME_FIXTURES) / "assets";
    w.device_memory_mb = o.memory_mb;
    w.ads = o.ads;
    return w;
}

// A behaviour on the bus that owns the sequences the bus behaviour would start.
class BusOwner : public engine::Behaviour {};

class LevelScene {
public:
    engine::World world;
    engine::Scene* scene;
    game::GameManager* gm = nullptr;
    game::MusicCntrl* music = nullptr;
    engine::Object* bus = nullptr;
    BusOwner* bus_owner = nullptr;
    engine::DrivingCamera* driving_camera = nullptr;

    // Built but not started: the first frame() creates and starts it.
    explicit LevelScene(SceneOptions o = {})
        : world(world_options(o), engine::standard_services()), scene(&world.create_scene("scene_day")) {
        game::LevelSelection::LevelNo = o.level;
        // Loading this scene again, or the hub, builds an empty scene from a file, so that
        // leaving the level shows as a scene load.
        auto empty = std::filesystem::path(BUSGAME_FIXTURES) / "level" / "empty_scene.json";
        world.build_list().scenes.back().file = empty;
        world.build_list().scenes.push_back({"mainmenu", empty});
        build();
    }

    // The gameplay scene built again in its place, as a reload would; starts at the next frame.
    void reload() {
        objects.clear();
        scene = &world.create_scene("scene_day");
        build();
    }

    engine::Object& object(const std::string& name) { return *objects.at(name); }
    // Destroys an object (at the end of the frame it runs) and forgets it.
    void remove(const std::string& name) {
        object(name).destroy();
        world.frame();
        objects.erase(name);
    }
    engine::Animator& bus_door() { return *gm->_bus_door; }
    engine::Animator& other_door() { return *gm->doorR_1; }

    // A button or cue calling an operation of the controller (a sequence starts under its name).
    void press(const std::string& op) {
        world.guard("press " + op, [&] { engine::call_operation(*gm, op); });
    }

    // The marker the bus stands on (position and rotation), or -1.
    int bus_marker() const {
        for (std::size_t i = 0; i < gm->dummy_pos.size(); ++i) {
            engine::Object* m = gm->dummy_pos[i].get();
            if (m && m->position() == bus->position() && m->rotation() == bus->rotation())
                return static_cast<int>(i);
        }
        return -1;
    }

    std::vector<std::string> sounds() {
        std::vector<std::string> clips;
        for (auto& e : world.trace().events())
            if (e.kind == "sound") clips.push_back(e.data.find("clip")->as_string());
        return clips;
    }
    // Ad requests as "request position".
    std::vector<std::string> ad_requests() {
        std::vector<std::string> out;
        for (auto& e : world.trace().of_kind("ad")) {
            const engine::Value* p = e.data.find("position");
            out.push_back(e.data.find("request")->as_string() + (p ? " " + p->as_string() : ""));
        }
        return out;
    }
    // A private flag of the controller, read as the driver reads it.
    bool flag(const std::string& name) const { return gm->type().field(name)->get(*gm).as_bool(); }

    std::map<std::string, engine::Object*> objects;

private:
    engine::Object& make(const std::string& name, bool active = true, engine::Object* parent = nullptr) {
        engine::Object& o = scene->create_object(name, parent);
        o.set_active(active);
        objects[name] = &o;
        return o;
    }
    game::GameManager::ObjectRef one(const std::string& name, bool active = true) {
        return make(name, active);
    }
    void many(game::GameManager::ObjectRefs& refs, const std::string& name, int n, bool active) {
        for (int i = 0; i < n; ++i)
            refs.push_back(make(name + std::to_string(i), active));
    }

    void build() {
        engine::Object& manager = make("GameManager");
        gm = &manager.add_component<game::GameManager>();
        engine::Object& director = make("Music");
        music = &director.add_component<game::MusicCntrl>();
        music->source = director.add_component<engine::AudioSource>();
        // Every clip is named after its field, so the trace tells which one played.
        struct NoObjects : engine::Resolver {
            engine::Object* object(const engine::Value&) const override { return nullptr; }
        } none;
        for (auto& f : music->type().fields)
            if (f.type() == "clip") f.set(*music, engine::Value(f.name), none);

        bus = &make("Player");
        auto& body = bus->add_component<engine::RigidBody>();
        body.use_gravity = false;
        bus->add_component<engine::BusController>();
        bus_owner = &bus->add_component<BusOwner>();
        gm->Player = *bus;
        gm->_bus_door = bus->add_component<engine::Animator>();
        gm->_bus_door->declare("door", engine::Animator::Kind::Int);

        many(gm->Highdevice, "Highdevice", 2, true);
        many(gm->strtpos, "strtpos", 10, true);
        for (std::size_t i = 0; i < gm->strtpos.size(); ++i) {
            gm->strtpos[i]->set_position({10.0 * static_cast<double>(i), 0, 5});
            gm->strtpos[i]->set_rotation(engine::Quat::euler(0, 9.0 * static_cast<double>(i), 0));
        }
        many(gm->Levels, "Levels", 10, false);
        many(gm->Partiocles, "Partiocles", 10, false);
        many(gm->Pannels, "Pannels", 2, false);
        many(gm->obj, "obj", 22, false);
        many(gm->cameraa, "cameraa", 1, true);
        many(gm->passenger, "passenger", 31, false);
        many(gm->dummy_pos, "dummy_pos", 16, true);
        for (std::size_t i = 0; i < gm->dummy_pos.size(); ++i) {
            gm->dummy_pos[i]->set_position({-3.0 * static_cast<double>(i), 1, 2});
            gm->dummy_pos[i]->set_rotation(engine::Quat::euler(0, 20.0 * static_cast<double>(i), 0));
        }
        many(gm->skip, "skip", 5, false);
        make("obj4_child", true, gm->obj[4].get());

        gm->passengStand_1 = one("passengStand_1");
        gm->reverseSound = one("reverseSound", false);
        gm->indicatorSound = one("indicatorSound", false);
        gm->hedlightsObjects = one("hedlightsObjects");
        for (int lamp = 0; lamp < 2; ++lamp)
            make("lamp" + std::to_string(lamp), true, gm->hedlightsObjects.get())
                .add_component<engine::Light>()
                .set_enabled(false);
        gm->pessng_1 = one("pessng_1", false);
        gm->comingBus = one("comingBus");
        gm->comingBus->add_component<engine::WaypointFollower>();
        make("comingBus_engine", true, gm->comingBus.get()).add_component<engine::AudioSource>();
        gm->doorR_1 = gm->comingBus->add_component<engine::Animator>();
        gm->doorR_1->declare("door", engine::Animator::Kind::Int);
        gm->uiHide = one("uiHide", false);
        gm->rcc_cam = one("rcc_cam");
        gm->rcc_cam->add_component<engine::Camera>();
        gm->rccCamera = one("rccCamera");
        driving_camera = &gm->rccCamera->add_component<engine::DrivingCamera>();
        gm->engineStart = one("engineStart", false);
        gm->black_panel = one("black_panel", false);
        gm->loading = one("loading", false);
        gm->compenel = one("compenel", false);
        gm->sit_Bus = one("sit_Bus", false);
        gm->sitdouble_Bus = one("sitdouble_Bus", false);
        gm->drop_passenge = one("drop_passenge", false);
        gm->drop_passengeL10 = one("drop_passengeL10", false);
        gm->busmirrors = one("busmirrors", false);
        many(gm->indicatorLamps, "indicatorLamps", 3, false);
        gm->completeSummary = make("completeSummary", true, gm->compenel.get()).add_component<engine::Text>();
        gm->failReason = make("failReason", true, gm->Pannels[0].get()).add_component<engine::Text>();
        gm->levelCash = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
    }
};

} // namespace test
