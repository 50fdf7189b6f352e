/*
 * Checks which contact hooks fire, in what order and how often, when bodies, zones and solid boxes
 * meet, part, are switched off or ignore each other. ContactLog components write to one shared
 * log, where a line such as "Bus enter Zone[Pick]" names the receiver, the event, the other object
 * and its tag. The log outlives a world, so it is cleared before each test and again for each case
 * that builds its own world. Contacts are found when physics steps, so tests run frames after a
 * change before they read the log.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/components/motion.h"
#include "platform/services/standard_services.h"
#include "support.h"

using namespace phys;

namespace {

struct Contacts : ::testing::Test {
    World world{options(), engine::standard_services()};
    // Must stay declared after the world, since members are initialised in order of declaration
    // and this one is created from it.
    Scene& scene = world.create_scene("t");
    void SetUp() override { contact_log().clear(); }
    // Counts over the whole trace of the fixture's own world; worlds built inside a test are not
    // included.
    int traced(const std::string& kind) {
        int n = 0;
        for (auto& e : world.trace().events())
            if (e.kind == kind) ++n;
        return n;
    }
};

TEST_F(Contacts, BusDrivenThroughAZoneGetsOneEnterAndOneExitOnBothSides) {
    road(scene);
    Bus bus = make_bus(scene);
    bus.object->add_component<ContactLog>();
    Object& zone = box(scene, "Zone", {0, 1.5, 30}, {10, 3, 4}, true); // resting on the road
    zone.set_tag("Pick");
    zone.add_component<ContactLog>();
    world.frames(30);
    bus.throttle->value = 1;
    // The zone ends at z 32, so going on to 45 leaves room for the rear of the bus to clear it.
    // The limit of 1200 frames, 20 s, ends the loop if the bus never gets there, and the assertion
    // below reports that.
    for (int i = 0; i < 1200 && bus.object->position().z < 45; ++i)
        world.frame();
    bus.throttle->value = 0;
    world.frames(30);
    ASSERT_GT(bus.object->position().z, 45);
    EXPECT_EQ(contact_log(), (std::vector<std::string>{"Bus enter Zone[Pick]", "Zone enter Bus[Player]",
                                                       "Bus exit Zone[Pick]", "Zone exit Bus[Player]"}));
    // The trace holds one event for the pair, while the log holds one line for each side.
    EXPECT_EQ(traced("trigger_enter"), 1);
    EXPECT_EQ(traced("trigger_exit"), 1);
}

TEST_F(Contacts, SolidLandingIsOneCollisionEnterForBoth) {
    Object& floor = road(scene);
    floor.add_component<ContactLog>();
    Object& crate = box(scene, "Crate", {0, 2, 0}, {1, 1, 1});
    crate.set_tag("Fail");
    crate.add_component<RigidBody>();
    crate.add_component<ContactLog>();
    world.frames(120);
    EXPECT_NEAR(crate.position().y, 0.5, 0.05) << "rests on the road";
    // The crate goes on resting on the road for the remaining frames without adding lines: a hit
    // is reported when the touch begins.
    EXPECT_EQ(contact_log(), (std::vector<std::string>{"Road hit Crate[Fail]", "Crate hit Road[Road]"}));
}

// Nothing moves here: only the zone's own fields are written, and each write counts at the
// next step. Grown over a resting crate it meets it; made solid the crate is pushed out of it,
// and made a zone again it meets it afresh.
TEST_F(Contacts, AZoneWhoseFieldsAreWrittenMeetsWhatItNowCovers) {
    road(scene);
    Object& crate = box(scene, "Crate", {0, 0.5, 0}, {1, 1, 1});
    crate.add_component<ContactLog>();
    Object& zone = box(scene, "Zone", {0, 1, 5}, {2, 2, 2}, true);
    zone.set_tag("Pick");
    auto& c = *zone.get_component<BoxCollider>();
    world.frames(10);
    EXPECT_TRUE(contact_log().empty());
    // Stretches the zone from z 4 to 6 out to z -1 to 11, which covers the crate at -0.5 to 0.5.
    c.set_size({2, 2, 12});
    world.frames(2);
    EXPECT_EQ(contact_log(), (std::vector<std::string>{"Crate enter Zone[Pick]"}));
    // The centre is an offset from the object at z 5, so the zone now spans z 19 to 31 and has
    // left the crate.
    c.set_center({0, 0, 20});
    world.frames(2);
    EXPECT_EQ(contact_log(), (std::vector<std::string>{"Crate enter Zone[Pick]", "Crate exit Zone[Pick]"}));
    // Moved back and made solid with no step in between, so the zone never covers the crate as a
    // trigger here and the enter count stays at 1.
    c.set_center({});
    c.set_trigger(false);
    // The crate had no rigid body until now, and needs one to be pushed.
    crate.add_component<RigidBody>().use_gravity = false;
    world.frames(30);
    EXPECT_EQ(count("Crate hit Zone[Pick]"), 1) << "solid now";
    EXPECT_EQ(count("Crate enter Zone[Pick]"), 1);
}

// Halts its own waypoint follower at a hold marker, as a scripted vehicle does.
struct Holder : Behaviour {
    void on_trigger_enter(Collider& other) override {
        // The tag check keeps other colliders from halting the vehicle. The same object is
        // expected to carry a WaypointFollower.
        if (other.object().compare_tag("StopAI"))
            object().get_component<WaypointFollower>()->set_enabled(false);
    }
};

// A scripted vehicle without a rigid body, moved by its waypoint follower: its sensor meets a
// static hold marker on the road, stays inside it while held, and never meets its own parts.
TEST_F(Contacts, TriggerMovedByGameCodeMeetsStaticCollidersButNotItsOwnParts) {
    Object& path = scene.create_object("Path");
    scene.create_object("P0", &path).set_position({0, 1, 20});
    Object& car = box(scene, "Car", {0, 1, 0}, {2, 1.8, 4}, true);
    // This solid part overlaps the sensor from the start, so a contact of the car with itself
    // would appear in the log at once.
    box(scene, "Body", {0, 1, 0}, {2, 1, 4}, false, &car);
    car.add_component<ContactLog>();
    car.add_component<Holder>();
    auto& follower = car.add_component<WaypointFollower>();
    follower.path = Ref<Object>(path);
    follower.speed = 10;
    Object& marker = box(scene, "Marker", {0, 1, 10}, {4, 2, 1});
    marker.set_tag("StopAI");
    // At speed 10 the front of the car, 2 m ahead of its centre, reaches the marker's near side at
    // z 9.5 after about 0.75 s. Without the halt, two seconds would take the car to the waypoint
    // at z 20.
    world.frames(120);
    EXPECT_FALSE(follower.enabled());
    EXPECT_LT(car.position().z, 10);
    EXPECT_EQ(contact_log(), (std::vector<std::string>{"Car enter Marker[StopAI]"}))
        << "held inside, no exit";
    follower.set_enabled(true);
    car.get_component<Holder>()->set_enabled(false);
    world.frames(120);
    // The follower sets the car exactly on its last waypoint, so equality holds. Its rear is then
    // at z 18, clear of the marker's end at 10.5.
    EXPECT_EQ(car.position().z, 20);
    EXPECT_EQ(contact_log(),
              (std::vector<std::string>{"Car enter Marker[StopAI]", "Car exit Marker[StopAI]"}));
}

// Whatever takes one side of a touching pair away, nobody hears an exit; bringing it back
// inside the zone enters afresh.
TEST_F(Contacts, ColliderThatGoesAwayReportsNoExit) {
    struct Case {
        const char* what;
        // An empty give_back means nothing can be brought back, as with the destroyed zone, and
        // the case ends after the check for exits.
        std::function<void(Object&zone, Object&body)> take, give_back;
    };
    auto active = [](Object& o, bool on) { o.set_active(on); };
    auto collider = [](Object& o, bool on) { o.get_component<BoxCollider>()->set_enabled(on); };
    const Case cases[] = {
        {"zone deactivated", [&](Object& z, Object&) { active(z, false); },
         [&](Object& z, Object&) { active(z, true); }},
        {"zone collider disabled", [&](Object& z, Object&) { collider(z, false); },
         [&](Object& z, Object&) { collider(z, true); }},
        {"body deactivated", [&](Object&, Object& b) { active(b, false); },
         [&](Object&, Object& b) { active(b, true); }},
        {"body collider disabled", [&](Object&, Object& b) { collider(b, false); },
         [&](Object&, Object& b) { collider(b, true); }},
        {"zone destroyed", [](Object& z, Object&) { z.destroy(); }, nullptr},
        {"zone toggled off and on between steps",
         [&](Object& z, Object&) {
             // No step runs between the two calls, yet the pair must be forgotten: no exit, then a
             // new enter without anything to give back.
             active(z, false);
             active(z, true);
         },
         [](Object&, Object&) {}},
    };
    for (const Case& c : cases) {
        World w{options(), engine::standard_services()};
        Scene& s = w.create_scene("t");
        contact_log().clear();
        Object& zone = box(s, "Zone", {0, 0, 0}, {4, 4, 4}, true);
        zone.add_component<ContactLog>();
        Object& body = floating_body(s, "Body", {0, 0, 0}).object();
        body.add_component<ContactLog>();
        w.frames(3);
        ASSERT_EQ(count("Body enter Zone[]"), 1) << c.what;
        c.take(zone, body);
        w.frames(5);
        EXPECT_EQ(count("Body exit Zone[]") + count("Zone exit Body[]"), 0) << c.what;
        if (!c.give_back) continue;
        c.give_back(zone, body);
        w.frames(3);
        // Counts run from the start of the case, so 2 is the first enter plus the one after the
        // return.
        EXPECT_EQ(count("Body enter Zone[]"), 2) << c.what;
        EXPECT_EQ(count("Zone enter Body[]"), 2) << c.what;
    }
}

TEST_F(Contacts, IgnoredPairsNeverReportNorPush) {
    struct Case {
        const char* what;
        bool trigger;
    };
    for (Case c : {Case{"trigger zone", true}, Case{"solid floor", false}}) {
        World w{options(), engine::standard_services()};
        Scene& s = w.create_scene("t");
        contact_log().clear();
        Object& floor = box(s, "Floor", {0, 0, 0}, {10, 1, 10}, c.trigger);
        floor.add_component<ContactLog>();
        // Two boxes on one body: only the lower one reaches the floor, and only it is ignored.
        Object& body = box(s, "Body", {0, 1.2, 0}, {1, 1, 1});
        Object& top = box(s, "Top", {0, 1, 0}, {1, 1, 1}, false, &body);
        top.set_local_position({0, 1, 0});
        auto& rb = body.add_component<RigidBody>();
        rb.use_gravity = false;
        // After 60 frames the body is at about y 0.2, with its lower box inside the floor, whose
        // top is at 0.5. The upper box then starts at about 0.7 and has not reached the floor.
        rb.set_velocity({0, -1, 0});
        body.add_component<ContactLog>();
        auto& lower = *body.get_component<BoxCollider>();
        ignore_collision(lower, *floor.get_component<BoxCollider>());
        // Asked with the two colliders swapped, because an ignored pair has no order.
        EXPECT_TRUE(w.system<PhysicsWorld>().ignored(*floor.get_component<BoxCollider>(), lower));
        w.frames(60);
        EXPECT_LT(body.position().y, 0.5) << c.what << ": passes into the floor";
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // log.
        EXPECT_TRUE(contact_log().empty()) << c.what << ": " << contact_log().front();
        // Stops the body while the boxes overlap, so that lifting the ignore below finds them
        // already touching.
        rb.set_velocity({0, 0, 0});
        w.frames(2);
        EXPECT_TRUE(contact_log().empty()) << c.what;
        // Passing false lifts the ignore, and the overlap then counts as a new contact at the next
        // step.
        ignore_collision(lower, *floor.get_component<BoxCollider>(), false);
        w.frames(2);
        EXPECT_EQ(count(c.trigger ? "Floor enter Body[]" : "Floor hit Body[]"), 1) << c.what;
    }
}

TEST_F(Contacts, HooksReachTheBodyObjectAboveAChildCollider) {
    Object& zone = box(scene, "Zone", {0, 0, 0}, {4, 4, 4}, true);
    Object& body = scene.create_object("Body");
    auto& rb = body.add_component<RigidBody>();
    rb.use_gravity = false;
    body.add_component<ContactLog>();
    Object& part = box(scene, "Part", {0, 0, 0}, {1, 1, 1}, false, &body);
    part.add_component<ContactLog>();
    (void)zone;
    world.frames(3);
    // The part that owns the collider hears first, then the object above it that holds the rigid
    // body and has no collider of its own.
    EXPECT_EQ(contact_log(), (std::vector<std::string>{"Part enter Zone[]", "Body enter Zone[]"}));
}

TEST_F(Contacts, TimeScaleZeroStopsPhysics) {
    RigidBody& rb = floating_body(scene, "Body", {0, 0, 0});
    rb.use_gravity = true;
    world.frames(10);
    Vec3 p = rb.object().position();
    world.clock().set_time_scale(0);
    world.frames(60);
    // Compared exactly, because the body is already falling and a single step at scale 0 would
    // move it.
    EXPECT_EQ(rb.object().position(), p);
    world.clock().set_time_scale(1);
    world.frames(2);
    EXPECT_LT(rb.object().position().y, p.y);
}

} // namespace
