#include <gtest/gtest.h>

#include "harness.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

struct Late : System {
    explicit Late(World&) {}
    int steps = 0;
    void fixed_step(double) override { ++steps; }
};

// Makes other systems on first use from inside its own step, as a renderer asking for the audio
// system would: the walk over the systems must survive the list growing under it.
struct Maker : System {
    explicit Maker(World& w) : world(w) {}
    World& world;
    void fixed_step(double) override { world.system<Late>(); }
    void render() override {
        struct A : System {
            explicit A(World&) {}
        };
        struct B : System {
            explicit B(World&) {}
        };
        world.system<A>();
        world.system<B>();
    }
};

TEST(Systems, ASystemMadeDuringTheFrameJoinsWithoutBreakingTheWalk) {
    World world{test::quiet_options(), standard_services()};
    world.create_scene("t");
    world.system<Maker>();
    world.frames(3);
    // Made in the first frame's step; it takes part from then on.
    EXPECT_GE(world.system<Late>().steps, 2);
}

} // namespace
