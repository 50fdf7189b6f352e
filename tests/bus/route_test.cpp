// The route's markers: checkpoints the bus passes and the guide arrows' running cycle.
#include <gtest/gtest.h>

#include "bus_scene.h"
#include "game/bus/checkpoint.h"
#include "game/bus/moving_arrows.h"

using test::BusScene;
using test::Change;
using test::Recorder;

namespace {

struct CheckpointCase {
    std::string name;
    std::string bus_tag;
    bool again; // the bus leaves at 0.5 s and comes back at 1 s, after the markers were reset
    // Each change is a probe's name, the time in seconds after the entry and the new value; an
    // empty list means nothing may change.
    std::vector<Change> expected;
    friend void PrintTo(const CheckpointCase& c, std::ostream* os) { *os << c.name; }
};

class Passing : public ::testing::TestWithParam<CheckpointCase> {};

TEST_P(Passing, SwapsTheMarkersAndRemovesTheCheckpoint) {
    const CheckpointCase& c = GetParam();
    BusScene b;
    b.bus->set_tag(c.bus_tag);
    engine::Object& zone = b.zone("", "checkpoint");
    // Both references outlive their objects, so the probes can still ask about them after the
    // checkpoint is removed. The marker is a child of the zone and goes with it.
    engine::Ref<engine::Object> alive(zone), marker(b.s.scene->create_object("marker", &zone));
    engine::Object& passed = b.s.scene->create_object("passed");
    passed.set_active(false);
    auto& cp = zone.add_component<game::Checkpoint>();
    cp.checkpoint = marker;
    cp.str = passed;
    b.world.frame();

    Recorder r(b);
    r.probe("passed", [&] { return passed.active_self(); });
    // Reads 1 or 0 while the marker exists and -1 once it is destroyed, which keeps "hidden" apart
    // from "gone".
    r.probe("marker", [&] { return marker ? marker->active_self() : -1; });
    r.probe("gone", [&] { return alive.missing(); });
    // The callback runs repeatedly, so these flags make the exit and the re-entry happen once
    // each.
    bool left = false, back = false;
    r.run([&] { b.put_into(zone); }, 3,
          [&](double t) {
              if (!c.again) return;
              // The small tolerance keeps rounding in the summed frame times from delaying the
              // step by a frame.
              if (!left && t >= 0.5 - 1e-6) {
                  left = true;
                  b.put_past(*alive);
                  // Undoes the swap by hand, so that the second entry has something visible to
                  // change.
                  passed.set_active(false);
                  marker->set_active(true);
              }
              if (!back && t >= 1 - 1e-6) back = true, b.put_into(*alive);
          });
    r.expect(c.expected);
}

const std::vector<Change> kPassed{{"passed", 0, 1}, {"marker", 0, 0}, {"gone", 2, 1}, {"marker", 2, -1}};

// In the repeated case the checkpoint still goes at 2 s, counted from the first entry, and not at
// 3 s: coming back at 1 s swaps the markers again but does not postpone the removal.
INSTANTIATE_TEST_SUITE_P(Route, Passing,
                         ::testing::Values(CheckpointCase{"by_the_bus", "Player", false, kPassed},
                                           CheckpointCase{"by_anything_else", "Car", false, {}},
                                           CheckpointCase{"twice_within_two_seconds",
                                                          "Player",
                                                          true,
                                                          {{"passed", 0, 1},
                                                           {"marker", 0, 0},
                                                           {"passed", 0.5, 0},
                                                           {"marker", 0.5, 1},
                                                           {"passed", 1, 1},
                                                           {"marker", 1, 0},
                                                           {"gone", 2, 1},
                                                           {"marker", 2, -1}}}),
                         [](const auto& info) { return info.param.name; });

// A sign whose first versions show, as a scene would set it up; its cycle starts at the next frame.
struct Sign {
    // Same order as the field table in the constructor: entry i + 4 is the counterpart of entry i,
    // which the expected changes rely on.
    static constexpr const char* kNames[] = {"one",   "two",   "three",   "Four",
                                             "one_a", "two_a", "three_a", "Four_a"};
    // Must stay declared before arrows, whose initializer adds the component to this object.
    engine::Object& root;
    game::MovingArrows& arrows;
    std::vector<engine::Object*> versions;

    Sign(BusScene& b, float speed)
        : root(b.s.scene->create_object("sign")), arrows(root.add_component<game::MovingArrows>()) {
        // Pointers to members let one loop create each object and assign it to its field.
        engine::Ref<engine::Object> game::MovingArrows::*fields[] = {
            &game::MovingArrows::one,     &game::MovingArrows::two,   &game::MovingArrows::three,
            &game::MovingArrows::Four,    &game::MovingArrows::one_a, &game::MovingArrows::two_a,
            &game::MovingArrows::three_a, &game::MovingArrows::Four_a};
        for (int i = 0; i < 8; ++i) {
            engine::Object& o = b.s.scene->create_object(kNames[i], &root);
            o.set_active(i < 4);
            arrows.*fields[i] = o;
            versions.push_back(&o);
        }
        arrows.speed = speed;
    }
};

class Arrows : public ::testing::TestWithParam<float> {};

TEST_P(Arrows, SwitchOneArrowPerStepFromFirstToFourthAndBack) {
    float speed = GetParam();
    BusScene b;
    Sign sign(b, speed);
    Recorder r(b);
    for (int i = 0; i < 8; ++i)
        r.probe(Sign::kNames[i],
                [v = sign.versions[static_cast<std::size_t>(i)]] { return v->active_self(); });
    // A speed of 0 still takes one frame per step, so the cycle advances every frame.
    double step = speed == 0 ? b.frame() : speed;
    r.run([] {}, 16 * step);

    // Step k switches arrow k % 4; the first four steps of a cycle hide the first versions and the
    // next four bring them back. For k = 5, "two" goes to 1 and "two_a" to 0, five steps after the
    // first frame.
    std::vector<Change> expected;
    for (int k = 0; k < 16; ++k) { // two cycles, the second right after the first
        int arrow = k % 4;
        bool first_shown = k % 8 >= 4;
        double at = b.frame() + k * step;
        expected.push_back({Sign::kNames[arrow], at, first_shown ? 1.0 : 0.0});
        expected.push_back({Sign::kNames[arrow + 4], at, first_shown ? 0.0 : 1.0});
    }
    r.expect(expected);
}

INSTANTIATE_TEST_SUITE_P(Route, Arrows, ::testing::Values(0.0f, 0.25f), [](const auto& info) {
    return info.param == 0 ? "every_frame" : "every_quarter_second";
});

TEST(Route, ArrowCycleRepeatsWithoutGrowingAndStopsForGoodWithItsSign) {
    BusScene b;
    Sign sign(b, 0);
    // Eight steps make a cycle, so nine frames end on step 1 of the second one, with the counts
    // below taken while the cycle is already repeating.
    b.world.frames(9);
    auto& scheduler = b.world.scheduler();
    std::size_t live = scheduler.live_sequences(), queued = scheduler.queued_timers();
    // A multiple of eight frames returns to the same step, so the counts are compared at like
    // moments and any growth would be a leak per cycle.
    b.world.frames(800); // a hundred cycles
    EXPECT_EQ(scheduler.live_sequences(), live);
    EXPECT_EQ(scheduler.queued_timers(), queued);
    EXPECT_FALSE(sign.versions[0]->active_self()) << "step 1 of a cycle, as after the first frame";

    // Switching the sign off ends its cycle, and switching it on again must not restart it.
    sign.root.set_active(false);
    sign.root.set_active(true);
    std::vector<bool> before;
    for (auto* v : sign.versions)
        before.push_back(v->active_self());
    // Twenty frames are two and a half cycles, so a cycle that had carried on would show every
    // arrow the other way round instead of matching by chance.
    b.world.frames(20);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(sign.versions[i]->active_self(), before[i]) << Sign::kNames[i];
}

} // namespace
