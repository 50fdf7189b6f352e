/*
 * Exercises button presses, operations called by name and staged scenes against a small recording
 * component. Each test gets a fresh world holding one Target, whose operations append a line to
 * `calls`. A Binding from bind() names the target object, the component type, the operation and
 * its argument; a button runs its bindings when pressed, a staged scene runs each at its cue time.
 * Tests then move simulated time with world.advance() and read back `calls`, the world's trace or
 * an object's active flag.
 */
#include <gtest/gtest.h>

#include "platform/services/standard_services.h"
#include "platform/ui/staged_scene.h"
#include "platform/ui/ui.h"
#include "tests/platform/harness.h"

using namespace engine;

namespace {

class Target : public Behaviour {
public:
    std::vector<std::string> calls;
    Ref<Object> missing;
    // The prefix is exactly four characters, so a test can take substr(4) and parse the simulated
    // time of the call.
    void hit() { calls.push_back("hit@" + std::to_string(clock().time())); }
    void take(int n) { calls.push_back("take " + std::to_string(n)); }
    void name(std::string s) { calls.push_back("name " + s); }
    // `missing` is never assigned, so following it here is the missing reference that the abort
    // test needs.
    void boom() { missing->set_active(true); }
    // A coroutine: the part before the wait runs as soon as it is started, the rest one simulated
    // second later if nothing stops it.
    Sequence steps() {
        calls.push_back("steps");
        co_await wait(1);
        calls.push_back("steps done");
    }
    // Bindings, invoke() and call_operation() find the methods by these strings. A coroutine is
    // registered like a plain method.
    static void describe(Schema<Target>& s) {
        s.op("hit", &Target::hit);
        s.op("take", &Target::take);
        s.op("name", &Target::name);
        s.op("boom", &Target::boom);
        s.op("steps", &Target::steps);
    }
};
ENGINE_REGISTER(Target);

struct Ui : ::testing::Test {
    World world{test::quiet_options(), engine::standard_services()};
    Scene* scene = nullptr;
    Target* target = nullptr;
    Object* target_obj = nullptr;
    void SetUp() override {
        scene = &world.create_scene("ui");
        target_obj = &scene->create_object("T");
        target = &target_obj->add_component<Target>();
        world.frame();
    }
    Binding bind(const std::string& op, Arg arg = {}) {
        return Binding{Ref<Object>(target_obj), "Target", op, arg};
    }
};

TEST_F(Ui, ButtonPressesOnlyWhenActiveInHierarchyAndInteractable) {
    Object& panel = scene->create_object("Panel");
    Object& obj = scene->create_object("B", &panel);
    auto& b = obj.add_component<Button>();
    b.bindings = {bind("take", 3), bind("name", std::string("x"))};
    EXPECT_TRUE(b.press());
    b.interactable = false;
    EXPECT_FALSE(b.press());
    b.interactable = true;
    panel.set_active(false);
    // The button itself is active and interactable again; only its inactive parent stops the
    // press.
    EXPECT_FALSE(b.press());
    EXPECT_EQ(target->calls, (std::vector<std::string>{"take 3", "name x"}));
    auto presses = world.trace().of_kind("press");
    // One press with two bindings leaves one event, and the two refused presses leave none.
    ASSERT_EQ(presses.size(), 1u);
    ASSERT_NE(presses[0].data.find("button"), nullptr);
    EXPECT_EQ(presses[0].data.find("button")->as_string(), "/Panel/B");
}

TEST_F(Ui, AMissingReferenceEndsOnlyItsOwnCallAtEveryBoundary) {
    auto& b = scene->create_object("B").add_component<Button>();
    // "boom" stands first, so "take 1" appears only if the binding after a failed one still runs.
    b.bindings = {bind("boom"), bind("take", 1)};
    b.press();
    // The same through timed calls: the one at 0.1 s fails, the one at 0.2 s must still come.
    target->invoke("boom", 0.1);
    target->invoke("hit", 0.2);
    world.advance(0.5);
    ASSERT_EQ(target->calls.size(), 2u);
    EXPECT_EQ(target->calls[0], "take 1");
    EXPECT_EQ(target->calls[1].substr(0, 4), "hit@");
    // One abort from the button's binding and one from the timed call.
    EXPECT_EQ(test::count(world.trace(), "aborted"), 2);
}

TEST_F(Ui, ASequenceOperationCalledByNameIsStartedOnItsBehaviourUnderThatName) {
    call_operation(*target, "steps");
    EXPECT_EQ(target->calls.size(), 1u);
    // Stopping it by "steps" works only if it was started under that name on this behaviour.
    target->stop_sequence("steps");
    // Two seconds outlast the one-second wait, so a sequence still running would add "steps done".
    world.advance(2);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"steps"}));
    EXPECT_THROW(call_operation(*target, "take"), std::invalid_argument) << "wrong argument";
    EXPECT_THROW(call_operation(*target, "nope"), std::invalid_argument);
}

TEST_F(Ui, StagedScenePlaysFromZeroEachTimeItsObjectBecomesActive) {
    Object& obj = scene->create_object("Cut");
    // Switched off before the component is added, so that the first play starts at the
    // set_active(true) below.
    obj.set_active(false);
    auto& staged = obj.add_component<StagedScene>();
    staged.cues = {{0.5, bind("hit")}, {1.0, bind("steps")}};
    obj.set_active(true);
    // 0.75 lies between the cues at 0.5 and 1.0: only "hit" has played when the object is switched
    // off.
    world.advance(0.75);
    obj.set_active(false); // the rest never plays
    world.advance(1);
    ASSERT_EQ(target->calls.size(), 1u);
    double t0 = world.clock().time();
    obj.set_active(true);
    // Both cues pass, giving three calls in all. "steps" starts at about 1.0 and waits until about
    // 2.0, so its "steps done" is not among them yet.
    world.advance(1.2);
    ASSERT_EQ(target->calls.size(), 3u);
    EXPECT_EQ(target->calls[2], "steps");
    double hit_at = std::stod(target->calls[1].substr(4));
    // A cue runs on a frame, so it may miss its exact time by up to one frame of 1/60 s.
    EXPECT_NEAR(hit_at - t0, 0.5, 1.0 / 60 + 1e-9);
}

// The shot is shown only inside its window of each play: not before, not after (the scene
// itself stays shown), and never left behind by a play that was cut short.
TEST_F(Ui, AStagedScenesShotIsShownOnlyInsideItsWindow) {
    Object& obj = scene->create_object("Cut");
    obj.set_active(false);
    Object& cam = scene->create_object("Shot");
    auto& staged = obj.add_component<StagedScene>();
    staged.shot = Ref<Object>(cam);
    staged.shot_from = 1.0;
    staged.shot_until = 3.0;
    EXPECT_TRUE(cam.active_self()) << "nothing hides it before the scene first plays";
    obj.set_active(true);
    EXPECT_FALSE(cam.active_self());
    // The checks fall on both sides of each edge of the window from 1.0 to 3.0: the play stands at
    // 0.9, 1.1, 2.9 and 3.1 seconds after the successive advances.
    world.advance(0.9);
    EXPECT_FALSE(cam.active_self());
    world.advance(0.2);
    EXPECT_TRUE(cam.active_self());
    world.advance(1.8);
    EXPECT_TRUE(cam.active_self());
    world.advance(0.2);
    EXPECT_FALSE(cam.active_self()) << "released while the scene stays shown";
    world.advance(5);
    EXPECT_FALSE(cam.active_self());

    obj.set_active(false);
    obj.set_active(true);
    // Time counts from the new activation, so 1.5 is inside the window again.
    world.advance(1.5);
    ASSERT_TRUE(cam.active_self()) << "each play films again";
    obj.set_active(false);
    // Checked before time advances: the shot must go in the deactivation itself, not on a later
    // frame.
    EXPECT_FALSE(cam.active_self()) << "a play cut short takes its shot with it";
    world.advance(5);
    EXPECT_FALSE(cam.active_self());
}

} // namespace
