/*
 * Checks that the startup screen loads the main menu three seconds after it is shown, and that
 * hiding it cancels the wait.
 */
#include "support.h"

namespace {

class StartupScreen : public test::MenuWorld {};

TEST_F(StartupScreen, HandsOverToTheHubAfterThreeSeconds) {
    open("startup");
    double shown = world->clock().time();
    while (world->scene()->name() == "startup") {
        ASSERT_LT(world->clock().time(), shown + 4) << "the hub never loaded";
        world->frame();
    }
    EXPECT_EQ(world->scene()->name(), "mainmenu");
    auto loads = load_times("mainmenu");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_GE(loads[0], shown + 3);
    EXPECT_LT(loads[0], shown + 3.1);
}

TEST_F(StartupScreen, HiddenBeforeItsTimeLoadsNothing) {
    open("startup");
    world->advance(1);
    at("/Splash").set_active(false);
    world->advance(5);
    EXPECT_EQ(world->scene()->name(), "startup");
    at("/Splash").set_active(true); // shown again: a fresh wait
    // With the first second this makes 3.5, so a wait that resumed instead of restarting would
    // already have loaded the hub. One more second completes the new wait.
    world->advance(2.5);
    EXPECT_EQ(world->scene()->name(), "startup");
    world->advance(1);
    EXPECT_EQ(world->scene()->name(), "mainmenu");
}

} // namespace
