/*
 * Loads small scenes from JSON and checks that what they describe reaches the running objects:
 * animator poses, shapes, interface rectangles and materials. Good scenes go through a temporary
 * file into the world and run one frame, after which tests look objects up by path. Broken text
 * goes straight to the loader instead, which must return no scene and collect its messages in the
 * fixture's list. The animator tests then set parameters and advance game time to watch a child
 * turn.
 */
#include <gtest/gtest.h>

#include "platform/components/animation.h"
#include "platform/components/render.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/standard_services.h"
#include "tests/platform/harness.h"

using namespace engine;

namespace {

struct Looks : ::testing::Test {
    World world{test::quiet_options(), standard_services()};
    std::vector<std::string> errors;
    void install(const std::string& text) {
        world.load_scene_file(test::write_temp("looks.json", text));
        world.frame();
        // The message is built only when the check fails, so front() is not called on an empty
        // list. ASSERT_TRUE returns from the function it stands in, which therefore has to return
        // void.
        ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
    }
    // Builds a scene without making it the world's current one, so faulty text can be tried after
    // a good scene is installed.
    std::unique_ptr<Scene> build(const std::string& text) {
        return SceneLoader(world).load_text(text, "looks.json", "looks", 0, errors);
    }
};

// A gate whose boom lifts on "move" = 1 in a second and drops on "move" = 2.
const char* kGate = R"({"objects": [{"name": "Gate", "components": [
    {"type": "Animator", "parameters": {"move": "int"}, "poses": [
        {"parameter": "move", "value": 1, "target": "Arm/Boom", "rotation": [0, 0, 90], "duration": 1},
        {"parameter": "move", "value": 2, "target": "Arm/Boom", "rotation": [0, 0, 0], "duration": 1},
        {"parameter": "move", "value": 1, "position": [0, 1, 0], "duration": 0}]}],
    "children": [{"name": "Arm", "children": [{"name": "Boom", "position": [2, 0, 0]}]}]}]})";

TEST_F(Looks, AnimatorPosesMoveChildrenInGameTimeAndFreezeWhileDisabled) {
    install(kGate);
    Object& gate = *world.scene()->find("/Gate");
    Object& boom = *world.scene()->find("/Gate/Arm/Boom");
    auto& anim = *gate.get_component<Animator>();
    auto roll = [&] { return boom.local_rotation().euler_angles().z; };

    anim.set_bool("move", true); // the undeclared kind moves nothing
    world.advance(1.1);
    EXPECT_NEAR(roll(), 0, 1e-6);
    EXPECT_FALSE(anim.moving());

    // Starts both poses listed for the value 1: the one-second turn of the boom and the immediate
    // lift of the gate, which has no target and so moves the animator's own object.
    anim.set_integer("move", 1);
    world.advance(0.5);
    // Half of a 90-degree turn in one second is 45; the wide tolerance allows for where the frames
    // fall.
    EXPECT_NEAR(roll(), 45, 2.0);
    EXPECT_EQ(gate.local_position(), (Vec3{0, 1, 0})); // a zero duration jumps at once
    anim.set_enabled(false);
    world.advance(2);
    EXPECT_NEAR(roll(), 45, 2.0); // frozen mid-move
    anim.set_enabled(true);
    // 0.5 s before the freeze and 0.6 s after it pass the one-second duration, so the turn must
    // end on 90 itself. The two seconds spent disabled must not count.
    world.advance(0.6);
    EXPECT_NEAR(roll(), 90, 1e-6);
    EXPECT_EQ(boom.local_position(), (Vec3{2, 0, 0})); // a pose without a position keeps it

    anim.set_integer("move", 2);
    // The pause comes right after the new value is set, so the way down may begin only once the
    // time scale is back at 1.
    world.clock().set_time_scale(0); // paused: nothing moves
    world.advance(2);
    EXPECT_NEAR(roll(), 90, 1e-6);
    world.clock().set_time_scale(1);
    world.advance(1.1);
    EXPECT_NEAR(roll(), 0, 1e-6);
    EXPECT_FALSE(anim.moving());
}

TEST_F(Looks, APoseOfAMissingChildEndsTheCallAsAMissingReference) {
    // The scene loads without errors although "Leaf" does not exist; the target is missed only
    // when the value that uses it is set.
    install(
        R"({"objects": [{"name": "Door", "components": [{"type": "Animator", "parameters": {"door": "int"},
        "poses": [{"parameter": "door", "value": 1, "target": "Leaf", "rotation": [0, 90, 0]}]}]}]})");
    auto& anim = *world.scene()->find("/Door")->get_component<Animator>();
    EXPECT_THROW(anim.set_integer("door", 1), MissingReference);
}

TEST_F(Looks, ShapesRectsAndMaterialsLoadAndBadOnesNameThePlace) {
    install(R"({"materials": {"road": {"color": [0.2, 0.2, 0.2], "pattern": "road", "scale": 6},
                              "lamp": {"color": [1, 0.9, 0.6], "emissive": 2}},
        "objects": [{"name": "Road", "components": [{"type": "Shape", "kind": "plane", "size": [8, 0, 100],
                     "material": "road"}]},
                    {"name": "Play", "components": [{"type": "UiRect", "anchor": [0.5, 1], "pivot": [0.5, 1],
                     "offset": [0, -20], "size": [200, 80], "icon": "play", "layer": 2}]}]})");
    Shape* shape = world.scene()->find("/Road")->get_component<Shape>().get();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->kind, Shape::Kind::Plane);
    ASSERT_TRUE(world.material("road"));
    EXPECT_EQ(world.material("road")->pattern, "road");
    EXPECT_EQ(world.material("lamp")->emissive, 2);
    // An unknown name gives a null pointer, so callers have to check before they read a material.
    EXPECT_EQ(world.material("nothing"), nullptr);
    EXPECT_EQ(world.scene()->find("/Play")->get_component<UiRect>()->layer, 2);

    // Several mistakes in one text: a colour of two numbers, an alpha above 1, an unknown key, an
    // unknown shape kind and a pose without a value. Every one must be reported, so loading may
    // not stop at the first.
    EXPECT_FALSE(build(R"({"materials": {"m": {"color": [1, 2], "alpha": 3, "shine": 1}},
        "objects": [{"name": "A", "components": [{"type": "Shape", "kind": "pyramid"},
                    {"type": "Animator", "poses": [{"parameter": "door"}]}]}]})"));
    std::string all;
    for (auto& e : errors)
        all += e + "\n";
    // Looked up as fragments in the joined messages, which leaves their order free. For the wrong
    // kind, the message must also offer "cylinder" as a kind that exists.
    for (const char* want :
         {"looks.json: /materials/m/color: expected [r, g, b]",
          "/materials/m/alpha: expected a number from 0 to 1", "/materials/m/shine: unknown key",
          "/objects/0/components/0/kind", "\"cylinder\"", "pose 0: needs a \"value\""})
        EXPECT_NE(all.find(want), std::string::npos) << want << " in\n" << all;
}

} // namespace
