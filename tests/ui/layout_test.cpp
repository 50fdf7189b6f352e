/*
 * Checks how UI rects become boxes on a window, in which order they are drawn, and which of them a
 * pointer or a key reaches. place() turns one rect into a box; layout_ui() turns a scene into a
 * list of items in draw order, and hit(), covering_item() and the button lookups answer from that
 * list. The list is a snapshot, so a test that changes the scene lays it out again before asking.
 * The later tests compare the list UiInput keeps with a fresh layout, and try the game's real
 * scenes in several window shapes.
 */
#include "platform/ui/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "../platform/harness.h"
#include "platform/services/standard_services.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_input.h"
#include "platform/vehicle/vehicle.h"

using namespace engine;

namespace {

// One rect, the window it is placed in and the box it should get. stretch comes last with a zero
// default, so rows for rects of fixed size can leave it out.
struct Placement {
    Vec2 anchor, pivot, offset, size, screen;
    ScreenRect expected;
    Vec2 stretch = {};
};

TEST(UiPlace, RectsFollowAnchorPivotAndTheWindowsScale) {
    // The scale is the smaller of width / 1280 and height / 720. A box is stretch * screen + size
    // * scale large, and its corner is anchor * screen + offset * scale - pivot * box size. The
    // corner inset by 40 at 2560 x 1440 has scale 2: x = 2560 - 80 - 220 = 2260. On the 720 x 1280
    // phone the scale is 0.5625, so the bar's 80 becomes 45. A negative size on a stretched axis
    // is a margin: 1920 - 80 * 1.5 = 1800.
    const Placement cases[] = {
        // The reference screen: the middle, and the bottom right corner inset by 40.
        {{0.5, 0.5}, {0.5, 0.5}, {0, 0}, {200, 100}, {1280, 720}, {540, 310, 200, 100}},
        {{1, 1}, {1, 1}, {-40, -40}, {110, 170}, {1280, 720}, {1130, 510, 110, 170}},
        // Twice the size: everything doubles.
        {{1, 1}, {1, 1}, {-40, -40}, {110, 170}, {2560, 1440}, {2260, 1020, 220, 340}},
        // Wider than the reference: height decides the scale, anchors stay on the screen's edges.
        {{0, 0}, {0, 0}, {30, 30}, {240, 70}, {1920, 720}, {30, 30, 240, 70}},
        {{1, 0}, {1, 0}, {-30, 30}, {90, 90}, {1920, 720}, {1800, 30, 90, 90}},
        // Stretched: a background fills a portrait phone and a 4:3 window alike; a bar spans the
        // width at its own height; an inset card keeps its margins in reference pixels.
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {720, 1280}, {0, 0, 720, 1280}, {1, 1}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {800, 600}, {0, 0, 800, 600}, {1, 1}},
        {{0, 1}, {0, 1}, {0, 0}, {0, 80}, {720, 1280}, {0, 1280 - 45, 720, 45}, {1, 0}},
        {{0.5, 0.5}, {0.5, 0.5}, {0, 0}, {-80, -80}, {1920, 1080}, {60, 60, 1800, 960}, {1, 1}},
    };
    for (const auto& c : cases) {
        UiRect r;
        r.anchor = c.anchor, r.pivot = c.pivot, r.offset = c.offset, r.size = c.size, r.stretch = c.stretch;
        ScreenRect got = place(r, c.screen);
        EXPECT_DOUBLE_EQ(got.x, c.expected.x);
        EXPECT_DOUBLE_EQ(got.y, c.expected.y);
        EXPECT_DOUBLE_EQ(got.w, c.expected.w);
        EXPECT_DOUBLE_EQ(got.h, c.expected.h);
    }
}

// The pattern is the first argument. Without a star the whole name must match, so Horn does not
// take Horn1; with one, the text before it must stand at the very start of the name.
TEST(UiOps, PatternsMatchExactlyOrByPrefix) {
    EXPECT_TRUE(op_matches("Horn", "Horn"));
    EXPECT_FALSE(op_matches("Horn", "Horn1"));
    EXPECT_TRUE(op_matches("Skip_Cutscene_*", "Skip_Cutscene_L3"));
    EXPECT_FALSE(op_matches("Skip_Cutscene_*", "Cutscene_L3"));
}

// A HUD: two buttons bound to the camera switch on layers 0 and 5 (the higher one smaller and
// inside the lower), a greyed one, a text, a hidden button, driving controls of two schemes, and
// a pause panel on layer 20 that covers the screen, off until switched on.
const char* kHud = R"({"objects": [
  {"name": "Cam", "components": [{"type": "Camera"}, {"type": "DrivingCamera"}, {"type": "Probe"}]},
  {"name": "Low", "components": [
    {"type": "Button", "bindings": [{"target": "/Cam", "type": "DrivingCamera", "op": "ChangeCamera"}]},
    {"type": "UiRect", "size": [400, 200], "layer": 0}]},
  {"name": "High", "components": [
    {"type": "Button", "bindings": [{"target": "/Cam", "type": "Probe", "op": "allow"}]},
    {"type": "UiRect", "size": [100, 50], "layer": 5}]},
  {"name": "Greyed", "components": [
    {"type": "Button", "interactable": false, "bindings": [{"target": "/Cam", "type": "Probe", "op": "load_held", "arg": "x"}]},
    {"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "size": [100, 100], "layer": 7}]},
  {"name": "Label", "components": [{"type": "Text", "text": "$ 5"},
    {"type": "UiRect", "anchor": [1, 0], "pivot": [1, 0], "size": [100, 100], "layer": 9}]},
  {"name": "Hidden", "active": false, "components": [
    {"type": "Button", "bindings": [{"target": "/Cam", "type": "Probe", "op": "allow"}]},
    {"type": "UiRect", "layer": 9}]},
  {"name": "Controls", "children": [
    {"name": "Pedal", "components": [{"type": "DrivingControl", "role": "throttle", "key": "up"},
      {"type": "UiRect", "anchor": [1, 1], "pivot": [1, 1], "size": [100, 100], "layer": 1}]},
    {"name": "Wheel", "components": [{"type": "DrivingControl", "role": "steer", "schemes": [2]},
      {"type": "UiRect", "anchor": [0, 1], "pivot": [0, 1], "size": [100, 100], "layer": 1}]}]},
  {"name": "Panel", "active": false, "components": [{"type": "UiRect", "size": [1280, 720], "alpha": 0.8, "layer": 20}],
   "children": [{"name": "Resume", "components": [
     {"type": "Button", "bindings": [{"target": "/Cam", "type": "Probe", "op": "load_held", "arg": "next"}]},
     {"type": "UiRect", "size": [200, 80], "offset": [0, 200], "layer": 20}]}]}
]})";

// Loads kHud into a world of its own for each test, so a panel shown or a layer changed in one
// test does not carry over to the next.
struct UiLayout : ::testing::Test {
    World world{test::quiet_options(), standard_services()};
    const Vec2 screen{1280, 720};
    void SetUp() override {
        world.load_scene_file(test::write_temp("hud.json", kHud));
        world.frame();
        // The message is built only when the check fails, so front() is never called on an empty
        // list.
        ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
    }
    // Walks the scene anew on every call, at the reference size where the scale is 1, so the
    // numbers in kHud can be read as window pixels.
    std::vector<UiItem> items(int scheme = 0) { return layout_ui(*world.scene(), screen, scheme); }
    static std::vector<std::string> names(const std::vector<UiItem>& items) {
        std::vector<std::string> out;
        for (auto& i : items)
            out.push_back(i.object->name());
        return out;
    }
    // Resume is active in its own right, so switching on its parent is enough to bring both into
    // the layout.
    void show_panel() { world.scene()->find("/Panel")->set_active(true); }
};

TEST_F(UiLayout, DrawOrderIsByLayerThenTreeAndLeavesOutWhatIsNotShown) {
    // Layers 0, 1, 5, 7 and 9 in turn. Cam and Controls have no rect and give no item, yet the
    // children of Controls are still found.
    EXPECT_EQ(names(items(0)), (std::vector<std::string>{"Low", "Pedal", "High", "Greyed", "Label"}));
    // The wheel belongs to scheme 2 only; the pedal to every scheme.
    EXPECT_EQ(names(items(2)),
              (std::vector<std::string>{"Low", "Pedal", "Wheel", "High", "Greyed", "Label"}));
    show_panel();
    auto with_panel = names(items(0));
    EXPECT_EQ(with_panel.back(), "Resume") << "children after their parent on the same layer";
    EXPECT_EQ(with_panel[with_panel.size() - 2], "Panel");
}

TEST_F(UiLayout, APointerReachesTheTopmostInteractiveItemUnderIt) {
    auto all = items();
    // Low spans 440..840 across and High 590..690, so x = 490 is on Low but left of High, while
    // the middle is on both.
    Vec2 middle{640, 360}, low_only{640 - 150, 360};
    ASSERT_NE(hit(all, middle), nullptr);
    EXPECT_EQ(hit(all, middle)->object->name(), "High");
    EXPECT_EQ(hit(all, low_only)->object->name(), "Low");
    EXPECT_EQ(hit(all, {1250, 700})->object->name(), "Pedal");
    EXPECT_EQ(hit(all, {20, 20}), nullptr) << "a greyed button takes no presses";
    EXPECT_EQ(hit(all, {1250, 20}), nullptr) << "a text takes no presses";
    EXPECT_EQ(hit(all, {20, 700}), nullptr) << "the wheel is not on screen in scheme 0";
}

TEST_F(UiLayout, AFullScreenPanelBlocksEverythingBelowIt) {
    show_panel();
    auto all = items();
    // The panel has no button of its own but still stops the press, so the answer is null rather
    // than High beneath it.
    EXPECT_EQ(hit(all, {640, 360}), nullptr);
    EXPECT_EQ(hit(all, {1250, 700}), nullptr);
    // Resume is centred 200 below the middle, at (640, 560), and is drawn after the panel, so the
    // panel does not block it.
    EXPECT_EQ(hit(all, {640, 560})->object->name(), "Resume");
    // Blocking presses and hiding what is drawn are separate: at alpha 0.8 the panel does the
    // first and not the second.
    EXPECT_EQ(covering_item(all), -1) << "a see-through panel hides nothing";
}

TEST_F(UiLayout, KeysPressTheTopmostButtonBoundToTheirOperation) {
    auto all = items();
    const UiItem* camera = button_for_ops(all, {"ChangeCamera"});
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->object->name(), "Low");
    // The place in the draw order decides, not the order of the operations: High on layer 5 wins
    // over Low on layer 0 although ChangeCamera is named first.
    EXPECT_EQ(button_for_ops(all, {"ChangeCamera", "allow"})->object->name(), "High");
    EXPECT_EQ(button_for_ops(all, {"load_held"}), nullptr) << "the only one bound to it is greyed";
    // Resume would match as well, but its panel is still off.
    EXPECT_EQ(button_for_ops(all, {"load_*"}), nullptr);
    show_panel();
    all = items();
    EXPECT_EQ(button_for_ops(all, {"ChangeCamera"}), nullptr) << "under the panel";
    EXPECT_EQ(button_for_ops(all, {"load_*"})->object->name(), "Resume");
    // The argument has to match too: Resume is bound with "next", so asking for "other" finds
    // nothing.
    EXPECT_EQ(button_for_binding(all, "load_held", "next")->object->name(), "Resume");
    EXPECT_EQ(button_for_binding(all, "load_held", "other"), nullptr);
}

TEST_F(UiLayout, AnOpaqueFullScreenRectCoversWhatIsDrawnBeforeIt) {
    world.scene()->find("/Panel")->get_component<UiRect>()->alpha = 1;
    show_panel();
    auto all = items();
    int cover = covering_item(all);
    // Stops the test at -1, which the cast below would turn into a huge index.
    ASSERT_GE(cover, 0);
    EXPECT_EQ(all[std::size_t(cover)].object->name(), "Panel");
}

// UiInput keeps the list of the objects with live rects between layouts; after each change it
// must lay out what a fresh walk of the scene finds.
TEST_F(UiLayout, TheKeptListFollowsEveryChangeOfTheScene) {
    UiInput& ui = world.system<UiInput>();
    // Used only by the step that makes Late, which runs before the scene is loaded again. The find
    // helper asks the world for its scene on each call, so it also works after a reload.
    Scene* scene = world.scene();
    auto find = [&](const char* path) { return world.scene()->find(path); };
    // The steps build on one another and their order matters. Near the end Pedal goes to layer -2
    // while Label is at -1, so Pedal is drawn first; when Label joins it at -2, Label must come
    // first again because it stands earlier in the tree.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"as loaded", [] {}},
        {"a panel shown", [&] { show_panel(); }},
        {"a child hidden", [&] { find("/Panel/Resume")->set_active(false); }},
        {"a parent hidden", [&] { find("/Controls")->set_active(false); }},
        {"a parent shown again", [&] { find("/Controls")->set_active(true); }},
        {"a rect disabled", [&] { find("/High")->get_component<UiRect>()->set_enabled(false); }},
        {"a rect added to an object", [&] { find("/Cam")->add_component<UiRect>(); }},
        {"an object with a rect made",
         [&] { scene->create_object("Late", find("/Controls")).add_component<UiRect>().layer = 1; }},
        {"an object destroyed",
         [&] {
             find("/Low")->destroy();
             world.frame();
         }},
        {"a button added to a shown rect's object", [&] { find("/Label")->add_component<Button>(); }},
        {"that button disabled", [&] { find("/Label")->get_component<Button>()->set_enabled(false); }},
        {"a layer changed", [&] { find("/Label")->get_component<UiRect>()->layer = -1; }},
        // The kept list is in draw order now: ties go by the tree, not by where the list had them.
        {"one later in the tree moved below it",
         [&] { find("/Controls/Pedal")->get_component<UiRect>()->layer = -2; }},
        {"the earlier one moved to the same layer",
         [&] { find("/Label")->get_component<UiRect>()->layer = -2; }},
        {"the scene loaded again",
         [&] {
             world.load_scene_file(test::write_temp("hud.json", kHud));
             world.frame();
         }},
    };
    // Each item with what it carries: the kept list also keeps each object's components.
    auto parts = [](const std::vector<UiItem>& items) {
        // Names alone would miss a button added to Label or disabled there, since neither changes
        // which objects are listed or their order. Boxes are not compared.
        std::vector<std::string> out;
        for (auto& i : items)
            out.push_back(i.object->name() + (i.button ? " button" : "") + (i.text ? " text" : "") +
                          (i.slider ? " slider" : "") + (i.control ? " control" : ""));
        return out;
    };
    // Both layouts are taken after every step, not just at the end, so that the kept list is
    // already filled when the next change comes and has to follow it.
    for (const auto& [what, change] : steps) {
        change();
        EXPECT_EQ(parts(ui.layout()), parts(items())) << what;
    }
}

// The game's own screens in every window shape: each background and dim covers the whole window,
// so nothing of the screen below shows or takes a press beside a dialog.
TEST(GameScreens, BackgroundsAndDimsFillEveryWindowShape) {
    struct Shown {
        std::string scene, path; // the rect that must cover the window
        std::string button;      // a button beside the dialog that no press may reach, or ""
    };
    const Shown cases[] = {{"mainmenu", "/Canvas/Background", ""},
                           {"mainmenu", "/Canvas/Settings", "/Canvas/MainPanel/Play"},
                           {"MainMenu1", "/Canvas/Background", ""},
                           {"VehicleSelectionN", "/Canvas/ShortOfCash", "/Canvas/Buy"},
                           {"VehicleSelectionN", "/Canvas/Bought", "/Canvas/Back"},
                           {"scene_day", "/Canvas/FailPanel", "/Canvas/uiHide/Pause"}};
    // A portrait phone, a 4:3 window, a larger window of the reference shape, and the reference
    // itself.
    for (Vec2 screen : {Vec2{720, 1280}, Vec2{800, 600}, Vec2{1920, 1080}, Vec2{1280, 720}}) {
        for (const Shown& c : cases) {
            WorldOptions o = test::quiet_options();
            o.assets_dir = std::string(BUSGAME_SOURCE_DIR) + "/assets";
            // A new world for each case, so panels switched on for one do not cover the screen in
            // another.
            World world(o, standard_services());
            world.load_scene(c.scene);
            world.frame();
            ASSERT_NE(world.scene(), nullptr) << c.scene;
            Object* panel = world.scene()->find(c.path);
            ASSERT_NE(panel, nullptr) << c.path;
            // An object under an inactive parent is not laid out, so every ancestor up to the root
            // is switched on as well.
            auto show = [](Object* o) {
                for (; o; o = o->parent())
                    o->set_active(true);
            };
            show(panel);
            std::string where = c.scene + c.path + " at " + std::to_string(int(screen.x)) + "x" +
                                std::to_string(int(screen.y));
            auto all = layout_ui(*world.scene(), screen, 0);
            auto it =
                std::find_if(all.begin(), all.end(), [&](const UiItem& i) { return i.object == panel; });
            ASSERT_NE(it, all.end()) << where;
            // The full-window cover is checked through the blocks flag; the box is printed to show
            // which side falls short.
            EXPECT_TRUE(it->blocks) << where << ": " << it->box.x << "," << it->box.y << " " << it->box.w
                                    << "x" << it->box.h;
            if (c.button.empty()) continue;
            Object* beside = world.scene()->find(c.button);
            ASSERT_NE(beside, nullptr) << c.button;
            show(beside);
            // Showing the button may have changed the scene, so a new list is needed. Assigning it
            // invalidates the iterator found above, which is not used again.
            all = layout_ui(*world.scene(), screen, 0);
            auto b =
                std::find_if(all.begin(), all.end(), [&](const UiItem& i) { return i.object == beside; });
            ASSERT_NE(b, all.end()) << where;
            // Presses the centre of the button. Null is expected, so neither the button nor
            // anything belonging to the dialog may answer there.
            EXPECT_EQ(hit(all, b->box.center()), nullptr) << where << ": " << c.button << " takes a press";
        }
    }
}

} // namespace
