/*
 * Checks when and in what order a World calls the hooks of its behaviours, when destroyed objects
 * really go, and how world poses follow their parents. Recording behaviours append "name.hook" to
 * one shared log, the test steps the world with frame(), and the log is compared as a whole, so a
 * missing, extra or misplaced call fails. The fixture gives each test a fresh world and an empty
 * log, and some tests clear the log again after their set-up frames. The pose tests compare what
 * the engine answers with poses worked out recursively from local values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

// Records every hook it gets, with the object's name, into one shared log.
std::vector<std::string> g_log;

// Entries are pushed from inside the hooks themselves, so the order of the log is the order of the
// calls.
class Recorder : public Behaviour {
public:
    void awake() override { g_log.push_back(object().name() + ".awake"); }
    void on_enable() override { g_log.push_back(object().name() + ".enable"); }
    void start() override { g_log.push_back(object().name() + ".start"); }
    void update() override { g_log.push_back(object().name() + ".update"); }
    void late_update() override { g_log.push_back(object().name() + ".late"); }
    void on_disable() override { g_log.push_back(object().name() + ".disable"); }
    void on_destroy() override { g_log.push_back(object().name() + ".destroy"); }
};
ENGINE_REGISTER(Recorder);

// Overrides no hook, so it has nothing to be called for each frame. The handle test also uses it
// as a component that an object lacks.
class Quiet : public Behaviour {};
ENGINE_REGISTER(Quiet);

// A second class with an every-frame hook, to mix with Recorder.
class OtherRecorder : public Behaviour {
public:
    void update() override { g_log.push_back(object().name() + ".update"); }
};
ENGINE_REGISTER(OtherRecorder);

struct Lifecycle : ::testing::Test {
    World world{test::quiet_options(), engine::standard_services()};
    // The log is global and outlives each fixture's world, so whatever an earlier test or its
    // teardown left there has to be dropped here.
    void SetUp() override { g_log.clear(); }
};

TEST_F(Lifecycle, CreationOfAllThenEnableOfAllThenStartBeforeFirstUpdate) {
    Scene& s = world.create_scene("t");
    s.create_object("A").add_component<Recorder>();
    Object& b = s.create_object("B");
    b.add_component<Recorder>();
    Object& off = s.create_object("Off");
    // Switched off before the Recorder is added, so that component never sees an active object and
    // must leave no entry at all.
    off.set_active(false);
    off.add_component<Recorder>();
    world.frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.awake", "B.awake", "A.enable", "B.enable", "A.start",
                                               "B.start", "A.update", "B.update", "A.late", "B.late"}));
}

TEST_F(Lifecycle, LaterActivationGetsCreationOnceAndStartBeforeItsNextFrame) {
    Scene& s = world.create_scene("t");
    Object& p = s.create_object("P");
    // Only the parent is switched off. C stays active itself but counts as inactive through P.
    p.set_active(false);
    Object& c = s.create_object("C", &p);
    c.add_component<Recorder>();
    world.frame();
    EXPECT_TRUE(g_log.empty());
    EXPECT_FALSE(c.active_in_hierarchy());
    p.set_active(true);
    // Creation and enabling happen inside set_active, with no frame in between; start waits for
    // the next frame.
    EXPECT_EQ(g_log, (std::vector<std::string>{"C.awake", "C.enable"}));
    // Going off and on again before that frame adds a disable and an enable but no second awake,
    // and the pending start still runs just once.
    p.set_active(false);
    p.set_active(true);
    world.frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"C.awake", "C.enable", "C.disable", "C.enable", "C.start",
                                               "C.update", "C.late"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrameWithChildren) {
    Scene& s = world.create_scene("t");
    Object& p = s.create_object("P");
    Object& c = s.create_object("C", &p);
    c.add_component<Recorder>();
    world.frame();
    // A handle can be asked whether its object still exists, which the plain reference c could not
    // answer after the destroy.
    Ref<Object> child(c);
    g_log.clear();
    p.destroy();
    EXPECT_TRUE(child) << "still there until the end of the frame";
    world.frame();
    EXPECT_FALSE(child);
    // The frame in which C goes still gives it update and late_update; disable and destroy come
    // after those, although only its parent was destroyed.
    EXPECT_EQ(g_log, (std::vector<std::string>{"C.update", "C.late", "C.disable", "C.destroy"}));
    EXPECT_EQ(s.find("/P"), nullptr);
}

TEST_F(Lifecycle, PerFrameListsHoldOnlyLiveBehavioursThatHaveTheHook) {
    Scene& s = world.create_scene("t");
    for (int i = 0; i < 3; ++i)
        s.create_object("Q" + std::to_string(i)).add_component<Quiet>();
    Object& r = s.create_object("R");
    auto& rec = r.add_component<Recorder>();
    world.frame();
    g_log.clear();
    // Disabled between frames: on_disable is logged once, and the frame that follows calls neither
    // update nor late_update on it.
    rec.set_enabled(false);
    world.frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"R.disable"}));
}

TEST_F(Lifecycle, EveryFrameHooksRunClassByClassInSceneOrderWithinEach) {
    Scene& s = world.create_scene("t");
    // The first letter picks the class, R for Recorder and o for OtherRecorder. The two are mixed
    // on purpose, so running in plain creation order would give a different log.
    const char* order[] = {"R1", "o1", "R2", "o2", "R3"};
    std::vector<Behaviour*> made;
    for (const char* name : order) {
        Object& o = s.create_object(name);
        if (name[0] == 'R')
            made.push_back(&o.add_component<Recorder>());
        else
            made.push_back(&o.add_component<OtherRecorder>());
    }
    world.frame();
    // Drops the awake, enable and start entries of the first frame, leaving a plain frame to
    // compare.
    g_log.clear();
    world.frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"R1.update", "R2.update", "R3.update", "o1.update",
                                               "o2.update", "R1.late", "R2.late", "R3.late"}));

    // Leaving and coming back puts a behaviour at the end of its class, not of everything.
    made[0]->set_enabled(false);
    made[0]->set_enabled(true);
    // The indices follow the order array, so made[1] is o1, and o2 is left alone in its class. R1,
    // switched off and on above, now runs after R3 in both update and late_update.
    made[1]->set_enabled(false);
    g_log.clear();
    world.frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"R2.update", "R3.update", "R1.update", "o2.update", "R2.late",
                                               "R3.late", "R1.late"}));
}

TEST_F(Lifecycle, HandlesToDestroyedThingsAreMissingAndThrow) {
    Scene& s = world.create_scene("t");
    Object& o = s.create_object("O");
    Ref<Recorder> r(o.add_component<Recorder>());
    // Asking for a component the object lacks gives an empty handle; the throw comes only when the
    // handle is used.
    Ref<Quiet> none = o.get_component<Quiet>();
    EXPECT_FALSE(none);
    EXPECT_THROW((void)none->enabled(), MissingReference);
    // The list holds one element, so index 1 is past its end and throws the same exception as an
    // empty handle.
    Refs<Object> arr{Ref<Object>(o)};
    EXPECT_THROW(arr[1], MissingReference);
    o.destroy();
    // The destroy takes effect during this frame, so the handle is checked only afterwards.
    world.frame();
    EXPECT_FALSE(r);
    EXPECT_THROW((void)r->enabled(), MissingReference);
}

TEST_F(Lifecycle, WorldPositionsScaleByEveryAncestorAndRoundTrip) {
    Scene& s = world.create_scene("t");
    Object& a = s.create_object("A");
    a.set_local_scale({2, 2, 2});
    a.set_local_position({1, 0, 0});
    Object& b = s.create_object("B", &a);
    // The scales multiply down the chain: 2 from A times 3 from B makes C's local offset of 1 a
    // world offset of 6.
    b.set_local_scale({3, 3, 3});
    b.set_local_rotation(Quat::euler(0, 90, 0));
    Object& c = s.create_object("C", &b);
    c.set_local_position({1, 0, 0});
    Vec3 p = c.position(); // 1 + rotate_y90(6 * (1, 0, 0)) = (1, 0, -6)
    EXPECT_NEAR(p.x, 1, 1e-9);
    EXPECT_NEAR(p.z, -6, 1e-9);
    // The way back: a world position is given, and reading it through the same scales and turn
    // must return it.
    c.set_position({4, 5, 6});
    EXPECT_NEAR((c.position() - Vec3{4, 5, 6}).length(), 0, 1e-9);
}

// World poses worked out from scratch through the parents, with the same arithmetic.
Vec3 fresh_position(const Object& o);
// Normalizes after each multiplication and leaves a root's rotation as it is. The results are
// compared exactly, so the steps and their order must match the engine's.
Quat fresh_rotation(const Object& o) {
    return o.parent() ? (fresh_rotation(*o.parent()) * o.local_rotation()).normalized() : o.local_rotation();
}
Vec3 fresh_position(const Object& o) {
    if (!o.parent()) return o.local_position();
    const Object& p = *o.parent();
    // The local offset is scaled axis by axis, then turned, then added to the parent's position.
    // The scale comes from the engine's lossy_scale, so only position and rotation are worked out
    // independently here.
    return fresh_position(p) + fresh_rotation(p) * (p.lossy_scale() * o.local_position());
}

// Poses are kept between reads; every move of an object or of anything above it must show in
// every object below, bit for bit as worked out afresh.
TEST_F(Lifecycle, KeptWorldPosesFollowEveryMoveAbove) {
    Scene& s = world.create_scene("t");
    Object& root = s.create_object("Root");
    Object& mid = s.create_object("Mid", &root);
    Object& leaf = s.create_object("Leaf", &mid);
    Object& deep = s.create_object("Deep", &leaf);
    Object& side = s.create_object("Side", &root);
    std::vector<Object*> all{&root, &mid, &leaf, &deep, &side};
    // Uneven offsets and turns at every level, so that a skipped parent or a changed order of
    // multiplication shows in the result.
    for (Object* o : all) {
        o->set_local_position({0.3, 1.7, -2.1});
        o->set_local_rotation(Quat::euler(10, 33, -7));
    }
    // Besides comparing, this reads every pose, so each later move starts with poses already kept
    // that it has to make stale.
    auto check = [&](const std::string& what) {
        for (Object* o : all) {
            EXPECT_EQ(o->position(), fresh_position(*o)) << what << ": " << o->name();
            EXPECT_EQ(o->rotation(), fresh_rotation(*o)) << what << ": " << o->name();
        }
    };
    // The moves run in this order on the same objects and add up: the world-space moves of mid,
    // for example, happen under a root already turned and unevenly scaled.
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"as made", [] {}},
        {"the root moved",
         [&] {
             root.set_local_position({5, 0, 1});
         }},
        {"the root turned", [&] { root.set_local_rotation(Quat::euler(0, 120, 0)); }},
        {"the root scaled",
         [&] {
             root.set_local_scale({2, 0.5, 3});
         }},
        {"a middle object moved in the world",
         [&] {
             mid.set_position({-4, 2, 9});
         }},
        {"a middle object turned in the world", [&] { mid.set_rotation(Quat::euler(45, 0, 30)); }},
        {"a middle object moved locally",
         [&] {
             mid.set_local_position({1, 1, 1});
         }},
        {"a leaf moved",
         [&] {
             leaf.set_local_position({0, 0, 7});
         }},
        {"a sibling moved",
         [&] {
             side.set_position({8, 8, 8});
         }},
        {"the leaf, then its parent",
         [&] {
             leaf.set_rotation(Quat::euler(0, 10, 0));
             (void)deep.position();
             // Deep was read just before this, so its pose is fresh again after the leaf's turn.
             // Turning mid must make it stale a second time.
             mid.set_local_rotation(Quat::euler(0, -80, 0));
         }},
    };
    for (const auto& [what, move] : moves) {
        move();
        check(what);
        // The first check may compute poses; this one reads them again with nothing moved, so a
        // wrongly kept value would show.
        check(std::string(what) + ", read again");
    }

    // A copy made under a moved parent, and a subtree taken away.
    Object& copy = s.instantiate(leaf, {1, 2, 3}, Quat::euler(0, 45, 0), &mid);
    all.push_back(&copy);
    // The copy of leaf brings its own copy of Deep as its first child, which must follow the root
    // as well.
    all.push_back(copy.children().at(0));
    root.set_local_position({-1, -1, -1});
    check("a copy under a moved parent");
    Ref<Object> gone(deep);
    leaf.destroy();
    world.frame();
    EXPECT_TRUE(gone.missing());
    // Leaf and deep no longer exist after the frame, so the list of plain pointers has to be
    // replaced before check walks it.
    all = {&root, &mid, &side, &copy};
    root.set_local_rotation(Quat::euler(0, 10, 0));
    check("after a subtree went");
}

// A scene loaded again (a restart) starts from the poses of its file, whatever moved before.
TEST_F(Lifecycle, ARestartedSceneStartsFromTheFilesPoses) {
    auto file = test::write_temp("poses.json", R"({"objects": [
      {"name": "Bus", "position": [10, 0, 5], "rotation": [0, 90, 0], "children": [
        {"name": "Wheel", "position": [1, -0.5, 2], "children": [{"name": "Hub", "position": [0.2, 0, 0]}]}]}]})");
    world.load_scene_file(file);
    world.frame();
    ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
    // By hand: wheel plus hub is (1.2, -0.5, 2) in the bus's space, which a 90 degree turn about y
    // makes (2, -0.5, -1.2), so the hub stands near (12, -0.5, 3.8).
    Vec3 hub = world.scene()->find("/Bus/Wheel/Hub")->position();
    EXPECT_EQ(hub, fresh_position(*world.scene()->find("/Bus/Wheel/Hub")));
    // Moves the hub through its grandparent, so a pose carried over into the next load would
    // differ from the first one.
    world.scene()->find("/Bus")->set_position({-30, 2, 0});
    EXPECT_NE(world.scene()->find("/Bus/Wheel/Hub")->position(), hub);
    world.load_scene_file(file);
    world.frame();
    // Looked up by path again, since the second load replaces the scene. Equality is exact because
    // both loads do the same arithmetic.
    EXPECT_EQ(world.scene()->find("/Bus/Wheel/Hub")->position(), hub);
}

TEST_F(Lifecycle, TemplatesAreNeverActiveAndCopiesPointIntoThemselves) {
    Scene& s = world.create_scene("t");
    Object& t = s.create_template("Env");
    Object& inner = s.create_object("Inner", &t);
    auto& rec = inner.add_component<Recorder>();
    (void)rec;
    world.frame();
    // The Recorder sits under a template, so even a full frame gives it no hook.
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(s.find("template:Env/Inner"), &inner);
    Object& copy = s.instantiate(t, {1, 2, 3}, Quat::identity());
    EXPECT_TRUE(copy.active_in_hierarchy());
    EXPECT_EQ(copy.position(), (Vec3{1, 2, 3}));
    // The copy's hooks run inside instantiate, before any further frame. The single pair shows
    // that the template's own Recorder stayed silent.
    EXPECT_EQ(g_log, (std::vector<std::string>{"Inner.awake", "Inner.enable"}));
}

} // namespace
