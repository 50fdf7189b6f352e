// The UI's input as a window, the driver and autoplay feed it: pointers captured by what they
// went down on, keys through a key map, and presses posted into the next frame's UI step.
#include "platform/ui/ui_input.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/input/key_map.h"
#include "platform/services/standard_services.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "tests/platform/harness.h"

using namespace engine;

namespace {

// A button in the middle (540..740 x 320..400 on the reference screen), a slider along the top,
// a throttle pedal and a steering wheel at the bottom corners, and a see-through full-screen panel
// on top that is off until a test shows it.
const char* kScreen = R"({"objects": [
  {"name": "Target", "components": [{"type": "Probe"}]},
  {"name": "Go", "components": [
    {"type": "UiRect", "size": [200, 80]},
    {"type": "Button", "bindings": [{"target": "/Target", "type": "Probe", "op": "allow"}]}]},
  {"name": "Volume", "components": [
    {"type": "UiRect", "anchor": [0.5, 0], "pivot": [0.5, 0], "offset": [0, 20], "size": [400, 40]},
    {"type": "Slider", "min": 0, "max": 10, "value": 5}]},
  {"name": "Pedal", "components": [{"type": "DrivingControl", "role": "throttle"},
    {"type": "UiRect", "anchor": [1, 1], "pivot": [1, 1], "size": [100, 100], "layer": 1}]},
  {"name": "Wheel", "components": [{"type": "DrivingControl", "role": "steer", "drag_range": 100},
    {"type": "UiRect", "anchor": [0, 1], "pivot": [0, 1], "size": [200, 200], "layer": 1}]},
  {"name": "Panel", "active": false, "components": [{"type": "UiRect", "size": [1280, 720], "alpha": 0.5, "layer": 20}]}
]})";

struct UiInputs : ::testing::Test {
    World world{test::quiet_options(), standard_services()};
    UiInput& ui = world.system<UiInput>();
    void SetUp() override {
        world.load_scene_file(test::write_temp("ui_input.json", kScreen));
        world.frame();
        ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
    }
    int presses() {
        world.frame(); // posted presses run in the next frame's UI step
        return test::count(world.trace(), "press");
    }
    DrivingControl& control(const char* path) {
        return *world.scene()->find(path)->get_component<DrivingControl>();
    }
    double slider() { return world.scene()->find("/Volume")->get_component<Slider>()->value(); }
};

TEST_F(UiInputs, AButtonIsPressedWhenThePointerComesUpOnIt) {
    ui.pointer_down(3, {640, 360});
    EXPECT_EQ(ui.state().held.count(world.scene()->find("/Go")), 1u) << "drawn pressed while held";
    EXPECT_EQ(presses(), 0) << "nothing before the pointer comes up";
    ui.pointer_up(3, {650, 370});
    EXPECT_EQ(presses(), 1);
    EXPECT_TRUE(ui.state().held.empty());

    // Down on it, dragged off and let go elsewhere: no press, as on a phone.
    ui.pointer_down(4, {640, 360});
    ui.pointer_move(4, {100, 360});
    ui.pointer_up(4, {100, 360});
    EXPECT_EQ(presses(), 1);
    // Down elsewhere and up on it: no press either.
    ui.pointer_down(5, {100, 360});
    ui.pointer_up(5, {640, 360});
    EXPECT_EQ(presses(), 1);
}

TEST_F(UiInputs, ASliderFollowsThePointerThatTookItEvenOffItsRect) {
    ui.pointer_down(1, {440 + 300, 40}); // three quarters along
    world.frame();
    EXPECT_DOUBLE_EQ(slider(), 7.5);
    ui.pointer_move(1, {0, 500}); // far off to the left: held at the end
    world.frame();
    EXPECT_DOUBLE_EQ(slider(), 0);
    ui.pointer_up(1, {0, 500});
    ui.pointer_move(1, {840, 40}); // a pointer that is up moves nothing
    world.frame();
    EXPECT_DOUBLE_EQ(slider(), 0);
}

TEST_F(UiInputs, DrivingControlsGetThePressDragAndReleaseOfTheirPointer) {
    ui.pointer_down(1, {1230, 670});
    ui.pointer_down(2, {100, 620});
    world.frame();
    EXPECT_EQ(control("/Pedal").value, 1);
    ui.pointer_move(2, {150, 620}); // half the wheel's drag range to the right
    world.frame();
    EXPECT_DOUBLE_EQ(control("/Wheel").value, 0.5);
    EXPECT_EQ(control("/Pedal").value, 1) << "two fingers, two controls";
    ui.pointer_up(1, {1230, 670});
    world.frame();
    EXPECT_EQ(control("/Pedal").value, 0);
    EXPECT_DOUBLE_EQ(control("/Wheel").value, 0.5);
    ui.release_all();
    world.frame();
    EXPECT_EQ(control("/Wheel").value, 0) << "letting go of everything lets go of the wheel";
}

TEST_F(UiInputs, OnALargerScreenThePointsScaleWithIt) {
    ui.set_screen({2560, 1440});
    EXPECT_EQ(ui.click({200, 720}), nullptr) << "where the button is on the reference screen";
    Object* reached = ui.click({1280, 720});
    ASSERT_NE(reached, nullptr);
    EXPECT_EQ(reached->name(), "Go");
    EXPECT_EQ(presses(), 1);
}

TEST_F(UiInputs, AFullScreenPanelTakesThePointerFromWhatIsBelow) {
    world.scene()->find("/Panel")->set_active(true);
    EXPECT_EQ(ui.click({640, 360}), nullptr);
    ui.pointer_down(1, {1230, 670});
    world.frame();
    EXPECT_EQ(control("/Pedal").value, 0);
    EXPECT_EQ(presses(), 0);
}

TEST_F(UiInputs, KeysHoldPushAndPressThroughTheKeyMap) {
    const KeyMap keys{
        .actions = {{.names = {"up"}, .hold = {"up", "throttle"}, .axis = "Vertical", .axis_sign = 1},
                    {.names = {"left"}, .axis = "Horizontal", .axis_sign = -1},
                    {.names = {"g"}, .press_ops = {"other", "allow"}},
                    {.names = {"f1"}, .help = true}},
        .notes = {"a note"},
    };
    ui.set_key_map(&keys);
    Input& in = world.system<Input>();
    ui.key("up", true);
    ui.key("left", true);
    ui.set_stick(-0.5);
    ui.update_input();
    EXPECT_TRUE(in.key("throttle"));
    EXPECT_TRUE(in.key("up"));
    EXPECT_EQ(in.axis("Vertical"), 1);
    EXPECT_EQ(in.axis("Horizontal"), -1) << "key and stick together, kept within -1..1";
    ui.key("up", false);
    ui.update_input();
    EXPECT_FALSE(in.key("throttle"));
    EXPECT_EQ(in.axis("Vertical"), 0);

    ui.key("g", true);
    EXPECT_EQ(presses(), 1) << "the button bound to one of the key's operations";
    ui.key("g", true);
    EXPECT_EQ(presses(), 1) << "a key held down presses once";
    ui.key("g", false);
    world.scene()->find("/Panel")->set_active(true);
    ui.key("g", true);
    EXPECT_EQ(presses(), 1) << "not through a full-screen panel";

    ui.key("f1", true);
    EXPECT_TRUE(ui.state().help);
    EXPECT_EQ(keys.help_lines().back(), "a note");
    EXPECT_EQ(keys.find("F1"), &keys.actions[3]) << "names are looked up in any case";
}

TEST_F(UiInputs, AnInterstitialTakesKeysAndPointersUntilItIsClosed) {
    ui.state().interstitial = true;
    EXPECT_EQ(ui.click({640, 360}), nullptr);
    EXPECT_EQ(presses(), 0);
    ui.key("escape", true);
    EXPECT_FALSE(ui.state().interstitial);
    ui.state().interstitial = true;
    ScreenRect close = interstitial_close(ui.screen());
    ui.click(close.center());
    EXPECT_FALSE(ui.state().interstitial);
    EXPECT_EQ(presses(), 0);
}

} // namespace
