// The kit and the scene components as scene data sets them: a small road scene of our own,
// driven headless by the autopilot.
#include <gtest/gtest.h>

#include "platform/components/animation.h"
#include "platform/components/audio.h"
#include "platform/components/lights_camera.h"
#include "platform/components/render.h"
#include "platform/services/standard_services.h"
#include "platform/vehicle/autopilot.h"
#include "support.h"

namespace phys {
// The test below never adds a ContactLog in code. The scene file names components by type, so the
// type has to be registered before the file is loaded.
ENGINE_REGISTER(ContactLog);
}

using namespace phys;

namespace {

const std::filesystem::path kScene = std::filesystem::path(BUSGAME_FIXTURES) / "physics" / "drive.json";

// What the driver's "get" answers: a field of a component, by names.
Value get(World& w, const char* path, const char* type, const char* field) {
    Object* o = w.scene()->find(path);
    const TypeInfo* t = TypeRegistry::global().find(type);
    // A wrong object, type, component or field name all end in the same string, so a bad row fails
    // its comparison instead of dereferencing null.
    if (!o || !t || !o->find_component(*t) || !t->field(field)) return Value("missing");
    return t->field(field)->get(*o->find_component(*t));
}

void load(World& w) {
    w.load_scene_file(kScene);
    // Load errors are read only after a frame has run. The ASSERT leaves this helper alone, so the
    // calling test still goes on after a failed load.
    w.frame();
    ASSERT_TRUE(w.last_load_errors().empty()) << w.last_load_errors().front();
}

// Drives until the autopilot has finished and the bus stands still.
void drive(World& w) {
    auto* pilot = w.scene()->find("/Bus")->get_component<Autopilot>().get();
    auto* bus = w.scene()->find("/Bus")->get_component<BusController>().get();
    // Both conditions must hold, since a finished autopilot may leave the bus rolling. The cap of
    // 3600 frames ends a drive that never finishes without reporting it, so callers check the
    // result themselves.
    for (int i = 0; i < 3600 && !(pilot->finished() && std::abs(bus->speed()) < 0.05); ++i)
        w.frame();
}

TEST(SceneFile, ComponentsTakeTheirFieldsFromTheFileAndReadThemBack) {
    World w{options(), engine::standard_services()};
    load(w);
    struct Case {
        const char *path, *type, *field, *json;
    };
    // Expected values are JSON text that is parsed before the comparison, so spacing in a row does
    // not matter, only the value.
    const Case cases[] = {
        {"/Bus", "RigidBody", "mass", "1500"},
        {"/Bus", "RigidBody", "drag", "0.01"},
        {"/Bus", "BusController", "control_scheme", "0"},
        {"/Bus", "BusController", "engine_running", "true"},
        {"/uiHide/Left", "DrivingControl", "role", R"("left")"},
        {"/uiHide/Left", "DrivingControl", "schemes", "[0]"},
        {"/uiHide/Wheel", "DrivingControl", "axis", R"("Horizontal")"},
        {"/PickZone", "BoxCollider", "is_trigger", "true"},
        {"/PickZone", "BoxCollider", "size", "[14,3,4]"},
        {"/Barrier", "Animator", "parameters", R"({"move":0,"open":false})"},
        {"/Music", "AudioSource", "clip", R"("theme")"},
        {"/Music", "AudioSource", "volume", "0.8"},
        {"/Lamp", "Light", "intensity", "2.5"},
        {"/MainCamera", "Camera", "far_clip_plane", "500"},
        {"/MainCamera", "DrivingCamera", "view", "0"},
        {"/Sign", "Renderer", "materials",
         R"([{"material":"road","offsets":{"_MainTex":[0.25,0]}},{"material":"glass","offsets":{}}])"},
        {"/Car", "WaypointFollower", "speed", "5"},
        {"/Car/Tyre", "TyreSpinner", "speed", "[90,0,0]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get(w, c.path, c.type, c.field), parse_json(c.json))
            << c.path << " " << c.type << "." << c.field << ": " << to_json(get(w, c.path, c.type, c.field));
    EXPECT_FALSE(w.scene()->find("/Lamp")->get_component<Light>()->enabled());
    // 350 degrees is the same turn as -10. The angle is worked back from a quaternion, hence a
    // tolerance rather than equality.
    EXPECT_NEAR(
        w.scene()->find("/MainCamera")->get_component<ConfigurableJoint>()->target_rotation.euler_angles().x,
        350, 1e-9);
    EXPECT_EQ(w.scene()->render_settings().ambient_intensity, 0.7);
    EXPECT_EQ(w.scene()->render_settings().sky.name, "DaySky");
}

TEST(SceneFile, AutopilotDrivesTheBusThroughBothZonesAndStopsAtTheEnd) {
    World w{options(), engine::standard_services()};
    // The log is one static list for the whole process. It is cleared before the load because the
    // load already runs a frame that could add entries.
    contact_log().clear();
    load(w);
    drive(w);
    Object& bus = *w.scene()->find("/Bus");
    EXPECT_TRUE(bus.get_component<Autopilot>()->finished());
    // Distance on the ground only: height is left out, and the bus may stop anywhere within 6
    // units of (8, 120).
    EXPECT_LT(std::hypot(bus.position().x - 8, bus.position().z - 120), 6);
    // Each entry must appear exactly once, so a hook that repeats fails as surely as one that
    // never comes.
    for (const char* zone : {"PickZone[Pick]", "DropZone[Drop]"})
        for (const char* hook : {"enter", "exit"})
            EXPECT_EQ(count(std::string("Bus ") + hook + " " + zone), 1) << hook << " " << zone;
    // The same contact as seen from the zone, which writes its own entry naming the bus and its
    // tag.
    EXPECT_EQ(count("PickZone enter Bus[Player]"), 1);
    // The scripted car, moved by its follower, passes through the barrier's trigger.
    EXPECT_EQ(count("Car enter Barrier[barier]"), 1);
    EXPECT_EQ(count("Car exit Barrier[barier]"), 1);
    EXPECT_EQ(to_json(get(w, "/Car", "WaypointFollower", "finished")), "true");
}

TEST(SceneFile, TwoHeadlessRunsAreTheSame) {
    // Each run gets its own World and is boiled down to text: the final bus position, then one
    // line per trace event.
    auto run = [] {
        World w{options(), engine::standard_services()};
        load(w);
        drive(w);
        std::string out = to_json(FieldTraits<Vec3>::get(w.scene()->find("/Bus")->position()));
        for (auto& e : w.trace().events())
            out += "\n" + to_json(e.to_value());
        return out;
    };
    std::string first = run();
    // Without this, two runs that traced next to nothing would compare equal and prove little.
    EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 5) << first;
    EXPECT_EQ(first, run());
}

} // namespace
