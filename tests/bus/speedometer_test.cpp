// The dashboard's speed readout follows the bus's speed along its heading.
#include <gtest/gtest.h>

#include "game/bus/speedometer.h"
#include "platform/ui/ui.h"
#include "tests/physics/support.h"

namespace {

TEST(Speedometer, ShowsWholeKilometresPerHourForwardsAndBackwards) {
    engine::World world{phys::options(), engine::standard_services()};
    engine::Scene& scene = world.create_scene("t");
    engine::RigidBody& bus = phys::floating_body(scene, "Bus", {0, 5, 0});
    engine::Object& readout = scene.create_object("Speedo");
    auto& text = readout.add_component<engine::Text>();
    readout.add_component<game::Speedometer>().bus = engine::Ref<engine::Object>(bus.object());
    struct Case {
        engine::Vec3 velocity;
        const char* shown;
    };
    // The unrotated bus heads along z, and metres per second times 3.6 give the readout: 10
    // becomes 36, and -5 becomes 18 because reversing shows no sign.
    for (Case c : {Case{{0, 0, 0}, "0 km/h"}, Case{{0, 0, 10}, "36 km/h"}, Case{{0, 0, -5}, "18 km/h"},
                   Case{{3, 0, 0}, "0 km/h"}}) { // sideways is no speed along the heading
        bus.set_velocity(c.velocity);
        // The text is read only after a frame, which gives the component its chance to rewrite it
        // from the velocity just set.
        world.frame();
        EXPECT_EQ(text.text, c.shown) << c.velocity.x << " " << c.velocity.z;
    }
}

} // namespace
