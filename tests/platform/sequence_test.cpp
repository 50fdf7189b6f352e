/*
 * Starts coroutine sequences on a behaviour, moves the World's clock and checks when each step ran
 * and what ended the sequence early. The sequences in Steps log a name and the game time at every
 * step, and time_of reads that log back. SetUp builds one object with a Steps component and runs a
 * frame before the test body begins. Several tests also ask the scheduler for its live count,
 * since a sequence that has ended must leave nothing behind.
 */
#include <gtest/gtest.h>

#include <functional>

#include "harness.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

class Steps : public Behaviour {
public:
    std::vector<std::pair<std::string, double>> log; // step name, game time
    // Left empty in these tests, so that using it is the failure uses_missing needs.
    Ref<Object> needed;
    int loops = 0;

    // Stamps game time, not real time, so steps taken while the time scale is zero share one
    // stamp.
    void mark(const std::string& step) { log.emplace_back(step, clock().time()); }

    Sequence waits() {
        mark("a");
        co_await wait(1.0);
        mark("b");
        co_await wait(0.5);
        mark("c");
    }
    Sequence real() {
        mark("r0");
        co_await wait_real(0.05);
        mark("r1");
    }
    // The wait comes first so that the empty reference is met on a later frame, when the scheduler
    // resumes the sequence, and not inside the start call.
    Sequence uses_missing() {
        mark("before");
        co_await wait(0.1);
        needed->set_active(false); // ends the sequence here
        mark("never");
    }
    Sequence frames() {
        mark("f0");
        co_await next_frame();
        mark("f1");
        // A wait of zero must still give up the frame: f2 belongs to the frame after f1.
        co_await wait(0);
        mark("f2");
    }
    // Starts a fresh run of itself (by name, as scenes do) and ends, for ever.
    Sequence loop() {
        ++loops;
        // Starting a sequence runs its first step at once, so without this wait each run would
        // start the next one inside itself without end.
        co_await wait(0.1);
        start_sequence("loop");
    }
    void ping() { mark("ping"); }

    static void describe(Schema<Steps>& s) {
        // Only the operations listed here can be started or invoked by name; real, uses_missing
        // and frames are started by passing the Sequence itself.
        s.op("waits", &Steps::waits);
        s.op("ping", &Steps::ping);
        s.op("loop", &Steps::loop);
    }
};
ENGINE_REGISTER(Steps);

struct Sequences : ::testing::Test {
    World world{test::quiet_options(), engine::standard_services()};
    Steps* steps = nullptr;
    Object* obj = nullptr;
    // One test calls this again to get a new scene, so it must set both pointers afresh.
    void SetUp() override {
        Scene& s = world.create_scene("t");
        obj = &s.create_object("S");
        steps = &obj->add_component<Steps>();
        world.frame();
    }
    // Gives the time of the first entry with that name, or -1 when the step was never reached.
    double time_of(const std::string& step) {
        for (auto& [n, t] : steps->log)
            if (n == step) return t;
        return -1;
    }
};

TEST_F(Sequences, FirstStepRunsInsideStartAndWaitsResumeOnTheFirstFrameAtOrPastTheirTime) {
    double t0 = world.clock().time();
    steps->start_sequence(steps->waits());
    ASSERT_EQ(steps->log.size(), 1u) << "the first step runs inside the start call";
    world.advance(2);
    double frame = 1.0 / 60;
    // A wait may end up to one frame late but not early. The same margin is used for "c" at 1.5,
    // so the lateness of the first wait must not add to that of the second.
    EXPECT_NEAR(time_of("b") - t0, 1.0, frame);
    EXPECT_GE(time_of("b") - t0, 1.0);
    EXPECT_NEAR(time_of("c") - t0, 1.5, frame);
}

TEST_F(Sequences, TimeScaleZeroHoldsGameWaitsButNotRealWaits) {
    world.clock().set_time_scale(0);
    steps->start_sequence(steps->waits());
    steps->start_sequence(steps->real());
    world.advance(3);
    EXPECT_EQ(time_of("b"), -1) << "game-time waits stand still";
    EXPECT_NE(time_of("r1"), -1) << "real-time waits go on";
    world.clock().set_time_scale(1);
    // The game clock stood still during the three seconds above, so the whole 1.0 wait is still to
    // come and 1.1 covers it.
    world.advance(1.1);
    EXPECT_NE(time_of("b"), -1);
}

TEST_F(Sequences, MissingReferenceEndsTheSequenceForGoodAndIsTraced) {
    // Compared as a difference, so entries already in the trace do not matter.
    auto before = test::count(world.trace(), "aborted");
    auto h = steps->start_sequence(steps->uses_missing());
    world.advance(1);
    EXPECT_NE(time_of("before"), -1);
    EXPECT_EQ(time_of("never"), -1);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(test::count(world.trace(), "aborted"), before + 1);
    EXPECT_EQ(world.scheduler().live_sequences(), 0u);
}

TEST_F(Sequences, StoppedByNameByHandleOrByDeactivation) {
    steps->start_sequence(steps->waits(), "w");
    steps->stop_sequence("w");
    auto h = steps->start_sequence(steps->waits());
    h.stop();
    world.advance(2);
    EXPECT_EQ(time_of("b"), -1);
    steps->start_sequence(steps->waits());
    // Switched off and on with no frame between: the sequence must end at the deactivation itself,
    // and activating the object again must not revive it.
    obj->set_active(false);
    obj->set_active(true);
    world.advance(2);
    EXPECT_EQ(time_of("b"), -1) << "deactivating the owner ends its sequences";
    EXPECT_EQ(world.scheduler().live_sequences(), 0u);
}

TEST_F(Sequences, EndedByDisablingDestroyingOrUnloadingTheOwner) {
    // The lambdas reach steps and obj through the fixture, so each acts on the objects made by the
    // latest SetUp, not on those present when the list was built.
    const std::vector<std::function<void()>> enders = {
        [&] { steps->set_enabled(false); },
        [&] { obj->destroy(); },
        [&] { world.create_scene("other"); },
    };
    for (std::size_t i = 0; i < enders.size(); ++i) {
        // The case before left its component disabled, destroyed or unloaded, so each one needs a
        // new scene.
        SetUp();
        int before = static_cast<int>(steps->log.size());
        steps->start_sequence(steps->waits());
        enders[i]();
        world.advance(2);
        EXPECT_EQ(world.scheduler().live_sequences(), 0u) << "case " << i;
        // Only disabling leaves the component alive; in the other cases steps points at a
        // destroyed object and its log must not be read.
        if (i == 0) {
            EXPECT_EQ(static_cast<int>(steps->log.size()), before + 1) << "only the first step ran";
        }
    }
}

TEST_F(Sequences, MadeByOneBehaviourAndOwnedByAnotherEndsWithEither) {
    // Three makers, each with a sequence of its own member function started on the owner.
    Object& owner_obj = world.scene()->create_object("Owner");
    auto& owner = owner_obj.add_component<Steps>();
    std::vector<Object*> maker_objs;
    std::vector<Steps*> makers;
    for (int i = 0; i < 3; ++i) {
        maker_objs.push_back(&world.scene()->create_object("Maker" + std::to_string(i)));
        makers.push_back(&maker_objs.back()->add_component<Steps>());
    }
    world.frame();
    std::vector<SequenceHandle> handles;
    for (auto* m : makers)
        handles.push_back(owner.start_sequence(m->waits()));
    ASSERT_EQ(world.scheduler().live_sequences(), 3u);

    // The middle one goes first, to show that its neighbours on both sides keep running.
    maker_objs[1]->destroy();
    world.frame();
    EXPECT_TRUE(handles[0].running());
    EXPECT_FALSE(handles[1].running()) << "its maker was destroyed";
    EXPECT_TRUE(handles[2].running());

    owner_obj.destroy();
    world.frame();
    EXPECT_EQ(world.scheduler().live_sequences(), 0u) << "the owner's end ends the rest";
    // The sequences of these makers ended with the owner, so destroying the makers now must find
    // nothing left to end.
    maker_objs[0]->destroy();
    maker_objs[2]->destroy();
    world.frame();
    EXPECT_EQ(world.scheduler().live_sequences(), 0u);
}

TEST_F(Sequences, StartedByNameFromTheSchemaAndDelayedCalls) {
    steps->start_sequence("waits");
    steps->stop_sequence("waits");
    world.advance(2);
    EXPECT_EQ(time_of("b"), -1);
    steps->invoke("ping", 0.5);
    steps->invoke("ping", 0.6);
    // Drops both pending calls by name. It must come before the repeating call, which has the same
    // name.
    steps->cancel_invoke("ping");
    // First after 0.1 and then every 0.2: 0.1, 0.3, 0.5, 0.7 and 0.9 make five calls within the
    // second. A cancelled call that survived would raise the count.
    steps->invoke_repeating("ping", 0.1, 0.2);
    world.advance(1.0);
    EXPECT_EQ(std::count_if(steps->log.begin(), steps->log.end(), [](auto& p) { return p.first == "ping"; }),
              5);
}

TEST_F(Sequences, NextFrameAndZeroWaitsLastExactlyOneFrame) {
    auto f = world.clock().frame();
    steps->start_sequence(steps->frames());
    world.frame();
    // f0 was logged inside the start call and f1 in this frame.
    EXPECT_EQ(steps->log.size(), 2u);
    world.frame();
    EXPECT_EQ(steps->log.size(), 3u);
    EXPECT_EQ(world.clock().frame(), f + 2);
}

TEST_F(Sequences, SelfRestartingLoopKeepsMemoryFlat) {
    steps->start_sequence(steps->loop(), "loop");
    // Lets the queue settle before its size is taken as the measure for the long run.
    world.advance(10);
    auto timers = world.scheduler().queued_timers();
    world.advance(600);
    // 610 seconds at 0.1 per run allow about 6100 runs, so 6000 leaves a little room for late
    // frames.
    EXPECT_GT(steps->loops, 6000);
    EXPECT_EQ(world.scheduler().live_sequences(), 1u);
    EXPECT_LE(world.scheduler().queued_timers(), timers);
    // The first run was given the name "loop" and later ones get it from the schema, so this stops
    // whichever run is current.
    steps->stop_sequence("loop");
    EXPECT_EQ(world.scheduler().live_sequences(), 0u);
}

} // namespace
