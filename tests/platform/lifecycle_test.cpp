#include <gtest/gtest.h>

#include "harness.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

// Records every hook it gets, with the object's name, into one shared log.
std::vector<std::string> g_log;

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
    void SetUp() override { g_log.clear(); }
};

TEST_F(Lifecycle, CreationOfAllThenEnableOfAllThenStartBeforeFirstUpdate) {
    Scene& s = world.create_scene("t");
    s.create_object("A").add_component<Recorder>();
    Object& b = s.create_object("B");
    b.add_component<Recorder>();
    Object& off = s.create_object("Off");
    off.set_active(false);
    off.add_component<Recorder>();
    world.frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.awake", "B.awake", "A.enable", "B.enable", "A.start",
                                               "B.start", "A.update", "B.update", "A.late", "B.late"}));
}

TEST_F(Lifecycle, LaterActivationGetsCreationOnceAndStartBeforeItsNextFrame) {
    Scene& s = world.create_scene("t");
    Object& p = s.create_object("P");
    p.set_active(false);
    Object& c = s.create_object("C", &p);
    c.add_component<Recorder>();
    world.frame();
    EXPECT_TRUE(g_log.empty());
    EXPECT_FALSE(c.active_in_hierarchy());
    p.set_active(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"C.awake", "C.enable"}));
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
    Ref<Object> child(c);
    g_log.clear();
    p.destroy();
    EXPECT_TRUE(child) << "still there until the end of the frame";
    world.frame();
    EXPECT_FALSE(child);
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
    rec.set_enabled(false);
    world.frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"R.disable"}));
}

TEST_F(Lifecycle, EveryFrameHooksRunClassByClassInSceneOrderWithinEach) {
    Scene& s = world.create_scene("t");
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
    g_log.clear();
    world.frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"R1.update", "R2.update", "R3.update", "o1.update",
                                               "o2.update", "R1.late", "R2.late", "R3.late"}));

    // Leaving and coming back puts a behaviour at the end of its class, not of everything.
    made[0]->set_enabled(false);
    made[0]->set_enabled(true);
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
    Ref<Quiet> none = o.get_component<Quiet>();
    EXPECT_FALSE(none);
    EXPECT_THROW((void)none->enabled(), MissingReference);
    Refs<Object> arr{Ref<Object>(o)};
    EXPECT_THROW(arr[1], MissingReference);
    o.destroy();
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
    b.set_local_scale({3, 3, 3});
    b.set_local_rotation(Quat::euler(0, 90, 0));
    Object& c = s.create_object("C", &b);
    c.set_local_position({1, 0, 0});
    Vec3 p = c.position(); // 1 + rotate_y90(6 * (1, 0, 0)) = (1, 0, -6)
    EXPECT_NEAR(p.x, 1, 1e-9);
    EXPECT_NEAR(p.z, -6, 1e-9);
    c.set_position({4, 5, 6});
    EXPECT_NEAR((c.position() - Vec3{4, 5, 6}).length(), 0, 1e-9);
}

TEST_F(Lifecycle, TemplatesAreNeverActiveAndCopiesPointIntoThemselves) {
    Scene& s = world.create_scene("t");
    Object& t = s.create_template("Env");
    Object& inner = s.create_object("Inner", &t);
    auto& rec = inner.add_component<Recorder>();
    (void)rec;
    world.frame();
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(s.find("template:Env/Inner"), &inner);
    Object& copy = s.instantiate(t, {1, 2, 3}, Quat::identity());
    EXPECT_TRUE(copy.active_in_hierarchy());
    EXPECT_EQ(copy.position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(g_log, (std::vector<std::string>{"Inner.awake", "Inner.enable"}));
}

} // namespace
