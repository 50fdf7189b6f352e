#pragma once
// A headless world with one scene built in code, stepped at 20 frames a second so that the waits
// of the scenery behaviours (multiples of 0.05 s) land exactly on frames.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/services/standard_services.h"
#include "tests/platform/harness.h"

namespace scenery {

class SceneryTest : public ::testing::Test {
protected:
    engine::World world{test::quiet_options(), engine::standard_services()};
    engine::Scene& scene = world.create_scene("scenery");

    explicit SceneryTest(double frame_time = 0.05) { world.set_frame_time(frame_time); }

    engine::Object& object(std::string name, engine::Object* parent = nullptr) {
        return scene.create_object(std::move(name), parent);
    }

    // The scene's first frame: its start hooks run. Times below count from here.
    void begin() {
        world.frame();
        start_ = world.clock().real_nanos();
    }
    // Runs frames until `seconds` of real time have passed since the start.
    void run_to(double seconds) {
        while (world.clock().real_nanos() < start_ + engine::to_nanos(seconds))
            world.frame();
    }
    void run_for(double seconds) {
        run_to(engine::to_seconds(world.clock().real_nanos() - start_) + seconds);
    }

private:
    engine::Nanos start_ = 0;
};

} // namespace scenery
