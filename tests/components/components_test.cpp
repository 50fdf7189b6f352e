/*
 * Drives animation, audio, motion and input through a real world and checks the result as
 * parameter values, entries in the sound trace, positions, rotations and logged pointer events.
 * The tests build their objects in one fresh scene, step the world by whole frames and compare the
 * state afterwards. The expected movement rests on 60 frames to a second, until the tyre test
 * changes the frame time itself. Where disabling must stop a motion, the state is saved at that
 * moment and compared after more frames.
 */
#include <gtest/gtest.h>

#include "platform/components/animation.h"
#include "platform/components/audio.h"
#include "platform/components/motion.h"
#include "platform/input/input.h"
#include "platform/services/standard_services.h"
#include "tests/physics/support.h"

using namespace phys;

namespace {

struct Components : ::testing::Test {
    // Declared before the scene because members are built in order and the reference below is
    // taken from this world.
    World world{options(), engine::standard_services()};
    Scene& scene = world.create_scene("t");
};

TEST_F(Components, AnimatorSetsOnlyTheKindItDeclares) {
    auto& a = scene.create_object("Gate").add_component<Animator>();
    a.declare("move", Animator::Kind::Int);
    a.declare("open", Animator::Kind::Bool);
    a.set_integer("move", 2);
    a.set_bool("open", true);
    a.set_bool("move", false); // declared as an integer: changes nothing
    a.set_integer("open", 0);  // declared as a boolean: changes nothing
    a.set_integer("speed", 3); // not declared at all
    EXPECT_EQ(a.get_integer("move"), 2);
    EXPECT_TRUE(a.get_bool("open"));
    EXPECT_FALSE(a.declares("speed", Animator::Kind::Int));
    EXPECT_TRUE(a.declares("move", Animator::Kind::Int));
    EXPECT_FALSE(a.declares("move", Animator::Kind::Bool));
    // The field lists just the two declared parameters, so a refused write that had still left a
    // "speed" entry or altered a value would show here.
    EXPECT_EQ(to_json(a.type().field("parameters")->get(a)), R"({"move":2,"open":true})");
}

TEST_F(Components, OneShotsOverlapAtSourceTimesListenerVolume) {
    auto& horn = scene.create_object("Horn").add_component<AudioSource>();
    horn.volume = 0.8;
    auto& voice = scene.create_object("Voice").add_component<AudioSource>();
    auto& off = scene.create_object("Off").add_component<AudioSource>();
    off.set_enabled(false);
    world.frame();
    // The volume heard is source volume times the one-shot's own scale times this one: 0.8 * 0.5 =
    // 0.4 for horn1, 0.8 * 0.5 * 0.5 = 0.2 for horn2. The disabled source and the empty clip must
    // leave no entry at all.
    set_listener_volume(world, 0.5);
    horn.play_one_shot(AudioClip{"horn1"});
    horn.play_one_shot(AudioClip{"horn2"}, 0.5);
    voice.play_one_shot(AudioClip{"stop"});
    off.play_one_shot(AudioClip{"never"});
    voice.play_one_shot(AudioClip{});
    // std::to_string prints six decimals, which is why the expected strings end in zeros.
    std::vector<std::string> sounds;
    for (auto& e : world.trace().of_kind("sound"))
        sounds.push_back(e.data.find("clip")->as_string() + "@" +
                         std::to_string(e.data.find("volume")->as_number()));
    EXPECT_EQ(sounds, (std::vector<std::string>{"horn1@0.400000", "horn2@0.200000", "stop@0.500000"}));
    EXPECT_EQ(listener_volume(world), 0.5);
}

// A car at the start of a two-leg path, 10 units along +z to A and then 10 along +x to B. The
// waypoints are the children of Path in the order they are created, so swapping the two lines in
// SetUp changes the route.
struct Follower : Components {
    Object& path = scene.create_object("Path");
    Object& car = scene.create_object("Car");
    WaypointFollower& follower = car.add_component<WaypointFollower>();
    void SetUp() override {
        scene.create_object("A", &path).set_position({0, 0, 10});
        scene.create_object("B", &path).set_position({10, 0, 10});
        follower.path = Ref<Object>(path);
        follower.speed = 6; // 0.1 per frame
    }
};

TEST_F(Follower, DisabledStopsAtOnceAndResumesFromWhereItStood) {
    world.frames(50);
    // 50 frames of 0.1 put the car halfway to A.
    EXPECT_NEAR(car.position().z, 5, 1e-5);
    follower.set_enabled(false);
    Vec3 held = car.position();
    world.frames(30);
    EXPECT_EQ(car.position(), held);
    follower.set_enabled(true);
    world.frame();
    EXPECT_NEAR(car.position().z, held.z + 0.1, 1e-5) << "goes on from there, toward the same waypoint";
    // From z = 5.1 there are 4.9 + 10 = 14.9 units left, which is 149 frames, so 200 reach the end
    // with some to spare and the car must stay on B.
    world.frames(200);
    EXPECT_EQ(car.position(), (Vec3{10, 0, 10}));
    EXPECT_TRUE(follower.finished());
    EXPECT_NEAR(car.euler_angles().y, 90, 1e-6) << "faces its way along the last leg";
}

TEST_F(Follower, LoopedPathOfOnePointDoesNotHoldTheFrame) {
    // With B moved onto A and the car already there, each waypoint is reached without using up any
    // distance. The frames must still return, and a looping follower must not count as finished.
    path.child(1).set_position({0, 0, 10});
    follower.loop = true;
    car.set_position({0, 0, 10});
    world.frames(3);
    EXPECT_EQ(car.position(), (Vec3{0, 0, 10}));
    EXPECT_FALSE(follower.finished());
}

TEST_F(Components, TyreSpinnerTurnsAboutItsOwnAxesOnlyWhileEnabled) {
    Object& car = scene.create_object("Car");
    // The parent is turned so that the tyre's own axes differ from the world's; a spin about world
    // x would not give the local angle expected below.
    car.set_rotation(Quat::euler(0, 90, 0));
    Object& tyre = scene.create_object("Tyre", &car);
    auto& spin = tyre.add_component<TyreSpinner>();
    spin.speed = {45, 0, 0};
    world.frames(60);
    EXPECT_NEAR(tyre.local_rotation().euler_angles().x, 45, 1e-4);
    spin.set_enabled(false);
    Quat held = tyre.local_rotation();
    world.frames(30);
    EXPECT_EQ(tyre.local_rotation(), held);
    // It keeps its per-frame turn: a new speed, or a new frame time, must turn it by the new one.
    auto turned = [](Quat q, Vec3 step, int frames) {
        // Multiplying on the right applies each step about the axes as already turned. Repeating
        // it frame by frame mirrors what the spinner is expected to do.
        for (int i = 0; i < frames; ++i)
            q = (q * Quat::euler(step)).normalized();
        return q;
    };
    // Compares rotations by the size of their dot product, because q and -q are the same rotation
    // and either sign may come out.
    auto expect_near = [](Quat a, Quat b) {
        EXPECT_NEAR(std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1, 1e-9);
    };
    spin.set_enabled(true);
    spin.speed = {0, 30, 0};
    world.frames(60);
    // 30 degrees a second over 60 frames a second is 0.5 a frame; after the frame time becomes
    // 1/30 the same speed gives 1 a frame. A per-frame turn left over from the old speed or frame
    // time would miss one of the two results.
    Quat after = turned(held, {0, 0.5, 0}, 60);
    expect_near(tyre.local_rotation(), after);
    world.set_frame_time(1.0 / 30);
    world.frames(30);
    expect_near(tyre.local_rotation(), turned(after, {0, 1, 0}, 30));
}

// Writes each event as text, with position and delta cut to whole numbers, so that one comparison
// covers kind, order and values.
struct PointerLog : Behaviour {
    std::vector<std::string> seen;
    void on_pointer_down(const PointerEvent& e) override { note("down", e); }
    void on_drag(const PointerEvent& e) override { note("drag", e); }
    void on_pointer_up(const PointerEvent& e) override { note("up", e); }
    void note(const char* what, const PointerEvent& e) {
        seen.push_back(std::string(what) + " " + std::to_string(int(e.position.x)) + "," +
                       std::to_string(int(e.position.y)) + " d" + std::to_string(int(e.delta.x)) + "," +
                       std::to_string(int(e.delta.y)));
    }
};

TEST_F(Components, InputHoldsAxesTouchesAndDeliversPointerEventsToLiveBehaviours) {
    Input& in = world.system<Input>();
    EXPECT_EQ(in.axis("Mouse X"), 0);
    in.set_axis("Mouse X", 0.5);
    in.set_axis("Mouse Y", -2);
    in.set_touches({{{10, 20}, {1, 2}}, {{30, 40}, {0, 0}}});
    in.set_mobile(true);
    world.frames(2);
    EXPECT_EQ(in.axis("Mouse X"), 0.5) << "held until changed";
    EXPECT_EQ(in.axis("Mouse Y"), -2);
    ASSERT_EQ(in.touches().size(), 2u);
    EXPECT_EQ(in.touches()[0].delta, (Vec2{1, 2}));
    EXPECT_TRUE(in.mobile());
    in.clear_axes();
    EXPECT_EQ(in.axis("Mouse X"), 0);

    Object& button = scene.create_object("Button");
    auto& on = button.add_component<PointerLog>();
    auto& off = button.add_component<PointerLog>();
    off.set_enabled(false);
    // Each delta is measured from the event before, not from the press: the drag gives 110 - 100 =
    // 10 and 45 - 50 = -5, and the release 120 - 110 = 10 and 0.
    in.pointer_down(button, {100, 50});
    in.drag(button, {110, 45});
    in.pointer_up(button, {120, 45});
    EXPECT_EQ(on.seen,
              (std::vector<std::string>{"down 100,50 d0,0", "drag 110,45 d10,-5", "up 120,45 d10,0"}));
    EXPECT_TRUE(off.seen.empty());
}

} // namespace
