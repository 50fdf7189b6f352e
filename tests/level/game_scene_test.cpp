// The game's own gameplay scene, headless, as a player meets it: what the start of a level shows,
// the keyboard in every control scheme, the complete panel's reports, the stops' cameras.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "game/bus/guidance.h"
#include "game/level/game_manager.h"
#include "game/menus/level_selection.h"
#include "platform/components/lights_camera.h"
#include "platform/core/world.h"
#include "platform/draw/draw_list.h"
#include "platform/draw/model_library.h"
#include "platform/input/input.h"
#include "platform/services/preferences.h"
#include "platform/services/standard_services.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

namespace {

class GameScene : public ::testing::Test {
protected:
    std::unique_ptr<engine::World> world;

    // Loads scene_day at the level index and runs its first frame.
    void open(int level) {
        engine::WorldOptions o;
        o.quiet = true;
        o.assets_dir = std::string(BUSGAME_SOURCE_DIR) + "/assets";
        world = std::make_unique<engine::World>(o, engine::standard_services());
        game::LevelSelection::LevelNo = level;
        world->load_scene("scene_day");
        world->frame();
        ASSERT_NE(world->scene(), nullptr);
        ASSERT_EQ(world->scene()->name(), "scene_day");
    }
    void run(double seconds) {
        double until = world->clock().time() + seconds;
        while (world->clock().time() < until - 1e-9)
            world->frame();
    }
    engine::Object& at(const std::string& path) {
        engine::Object* o = world->scene()->find(path);
        if (!o) throw std::runtime_error("no object at " + path);
        return *o;
    }
    game::GameManager& gm() { return *at("/GameManager").get_component<game::GameManager>(); }
    void press(const std::string& path) {
        at(path).get_component<engine::Button>()->press();
        world->frame();
    }
    double bus_state(const std::string& name) {
        auto& bus = *at("/Bus").get_component<engine::BusController>();
        return bus.type().field(name)->get(bus).as_number();
    }
};

// Levels 3, 4, 9 and 10 open with a scene that shows the engine key at its end: before that it is
// neither drawn over the scene nor pressable. Only levels 1, 2 and 10 start with seated riders.
TEST_F(GameScene, TheStartShowsTheKeyAndTheRidersTheLevelHas) {
    for (int level = 1; level <= 9; ++level) {
        open(level);
        bool opening = level == 2 || level == 3 || level == 8 || level == 9;
        run(0.3);
        EXPECT_EQ(gm().engineStart->active_in_hierarchy(), !opening) << "level index " << level;
        EXPECT_EQ(gm().sit_Bus->active_self(), level == 1 || level == 9) << "level index " << level;
    }
}

// The arrows (and WASD) drive whatever scheme the settings chose.
TEST_F(GameScene, TheKeyboardDrivesInEveryControlScheme) {
    for (int scheme = 0; scheme < 4; ++scheme) {
        open(1);
        world->system<engine::VehicleKit>().set_control_scheme(scheme);
        press("/Canvas/engineStart");
        auto& input = world->system<engine::Input>();
        input.set_key("up", true);
        input.set_axis("Horizontal", -1);
        input.set_key("left", true);
        world->frame();
        EXPECT_EQ(bus_state("throttle"), 1) << "scheme " << scheme;
        EXPECT_LT(bus_state("steering"), 0) << "scheme " << scheme;
        input.set_key("up", false);
        input.set_key("down", true);
        world->frame();
        EXPECT_EQ(bus_state("brake"), 1) << "scheme " << scheme;
    }
}

// Each report names the level it is about: Next's completion report the level just played.
TEST_F(GameScene, ThePanelsReportTheLevelTheyAreAbout) {
    struct Case {
        std::string panel, button, event;
        int level_after;
    };
    for (const Case& c : {Case{"CompletePanel", "Next", "level_complete_3", 4},
                          Case{"CompletePanel", "Restart", "level_restart_3", 3},
                          Case{"FailPanel", "Restart", "leve_fail_3", 3}}) {
        open(3);
        at("/Canvas/" + c.panel).set_active(true);
        world->trace().clear();
        press("/Canvas/" + c.panel + "/" + c.button);
        auto events = world->trace().of_kind("analytics");
        ASSERT_EQ(events.size(), 1u) << c.panel << " " << c.button;
        EXPECT_EQ(events[0].data.find("event")->as_string(), c.event);
        EXPECT_EQ(game::LevelSelection::LevelNo, c.level_after);
    }
}

// A stop's own camera is the view only while the level's script has the driving camera off:
// below the driving camera, however early its carrier shows. Story shots stay above it.
TEST_F(GameScene, StagedCamerasSitBelowTheDrivingCameraAndStoriesAbove) {
    open(8);
    int driving = gm().rcc_cam->get_component<engine::Camera>()->priority;
    engine::Object& boarding = at("/Level9/L9_Stop1Boarding/Camera");
    EXPECT_LT(boarding.get_component<engine::Camera>()->priority, driving);
    EXPECT_GT(at("/Level9/StoryScene/Camera").get_component<engine::Camera>()->priority, driving);
}

// Level 5's skip ends the child's scene and takes its own button away with it.
TEST_F(GameScene, TheLevel5SkipLeavesNoSkipButtonBehind) {
    open(4);
    press("/Canvas/engineStart");
    gm().start_sequence("Child_L5");
    run(3);
    engine::Object& skip = *gm().skip[2];
    ASSERT_TRUE(skip.active_self());
    skip.get_component<engine::Button>()->press();
    world->frame();
    EXPECT_FALSE(skip.active_self());
    EXPECT_TRUE(gm().uiHide->active_self());
}

} // namespace

namespace {

// The HUD says how far the next stop is and which way: the nearest live stop or goal zone.
TEST_F(GameScene, TheHudPointsToTheNextStop) {
    open(1);
    press("/Canvas/engineStart");
    world->frame();
    auto& text = at("/Canvas/uiHide/Guidance").get_component<engine::Text>()->text;
    auto& arrow = at("/Canvas/uiHide/Guidance/Arrow").get_component<engine::UiRect>()->icon;
    EXPECT_TRUE(text.starts_with("Next stop ")) << text;
    EXPECT_EQ(arrow, "arrow_up") << "the first stop lies ahead along the lane";
    // The map: every dot of the route, the bus and the stop lie on its panel, the route filling it.
    auto& map = *at("/Canvas/uiHide/Map").get_component<engine::UiRect>();
    double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
    for (const engine::Object* o : at("/Canvas/uiHide/Map").children()) {
        auto& r = *o->get_component<engine::UiRect>();
        EXPECT_EQ(r.anchor, map.anchor) << o->name();
        EXPECT_LE(std::abs(r.offset.x - map.offset.x), map.size.x / 2) << o->name();
        EXPECT_LE(std::abs(r.offset.y - map.offset.y), map.size.y / 2) << o->name();
        min_x = std::min(min_x, r.offset.x), max_x = std::max(max_x, r.offset.x);
        min_y = std::min(min_y, r.offset.y), max_y = std::max(max_y, r.offset.y);
    }
    EXPECT_GT(std::max(max_x - min_x, max_y - min_y), map.size.x * 0.6) << "the route spans the map";
    // Turned round, the stop is behind the bus.
    engine::Object& bus = at("/Bus");
    bus.set_rotation(bus.rotation() * engine::Quat::euler(0, 180, 0));
    world->frame();
    EXPECT_EQ(arrow, "arrow_down");
}

TEST(Guidance, SaysWhatAndHowFarAndPointsTheWay) {
    EXPECT_EQ(game::Guidance::line("Pick", 243.4), "Next stop 240 m");
    EXPECT_EQ(game::Guidance::line("Pick_second", 96.6), "Next stop 97 m");
    EXPECT_EQ(game::Guidance::line("Drop", 100), "Drop-off 100 m");
    EXPECT_EQ(game::Guidance::line("Complete", 4.2), "Goal 4 m");
    const std::pair<double, std::string> bearings[] = {
        {0, "arrow_up"},      {35, "arrow_up"},     {-35.5, "arrow_left"}, {90, "arrow_right"},
        {144, "arrow_right"}, {-145, "arrow_down"}, {180, "arrow_down"}};
    for (auto& [b, icon] : bearings)
        EXPECT_EQ(game::Guidance::arrow_for(b), icon) << b;
}

} // namespace

namespace {

// The reverse warning sounds however the reverse control is pressed (its key, a finger, the
// mouse), and the throttle ends it however that is pressed: both controls' bindings hear them.
TEST_F(GameScene, TheReverseWarningHearsEveryInput) {
    for (const char* how : {"key", "pointer"}) {
        open(1);
        press("/Canvas/engineStart");
        auto& input = world->system<engine::Input>();
        engine::Object& reverse = at("/Canvas/uiHide/Reverse");
        engine::Object& throttle = at("/Canvas/uiHide/Throttle");
        if (std::string(how) == "key")
            input.set_key("r", true);
        else
            input.pointer_down(reverse, {0, 0});
        world->frame();
        EXPECT_TRUE(gm().reverseSound->active_self()) << how;
        world->frame();
        EXPECT_TRUE(gm().reverseSound->active_self()) << how << ": held, it keeps sounding";
        if (std::string(how) == "key") {
            input.set_key("r", false);
            input.set_key("up", true);
        } else {
            input.pointer_up(reverse, {0, 0});
            input.pointer_down(throttle, {0, 0});
        }
        world->frame();
        EXPECT_FALSE(gm().reverseSound->active_self()) << how;
    }
}

} // namespace

namespace {

// What the player sees of the indicators over a few seconds, frame by frame: each side's lamps on
// the bus (its model's lamp nodes, as the renderer gets them) and the dashboard's lit icons.
struct Blinks {
    std::vector<bool> lamp_l, lamp_r, hud_l, hud_r, hud_hazards;
};

class Indicators : public GameScene {
protected:
    engine::ModelLibrary library{std::string(BUSGAME_SOURCE_DIR) + "/assets/models"};
    engine::FigureMotion motion;
    std::uint64_t frame = 0;
    std::set<std::string> warned;

    // Whether the bus model's node `name` glows in this frame's draw list.
    bool lit(const std::string& name) {
        engine::ModelContext ctx{library, motion, 1.0 / 60, ++frame};
        engine::DrawList list = engine::build_draw_list(*world, 16.0 / 9.0, warned, &ctx);
        int found = 0;
        bool glows = false;
        for (const engine::ModelDraw& d : list.model_opaque) {
            const engine::ModelBatch& b = d.model->batches[std::size_t(d.batch)];
            if (b.node < 0 || d.model->data.nodes[std::size_t(b.node)].name != name) continue;
            ++found;
            glows = d.instance.shade[0] > 0.5f;
        }
        EXPECT_EQ(found, 1) << name << " drawn once, on its own";
        return glows;
    }
    bool shown(const std::string& path) { return at(path).active_in_hierarchy(); }
    Blinks watch(double seconds) {
        Blinks b;
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            world->frame();
            b.lamp_l.push_back(lit("indicator_l"));
            b.lamp_r.push_back(lit("indicator_r"));
            b.hud_l.push_back(shown("/Canvas/uiHide/IndicatorLeft/Lit"));
            b.hud_r.push_back(shown("/Canvas/uiHide/IndicatorRight/Lit"));
            b.hud_hazards.push_back(shown("/Canvas/uiHide/Hazards/Lit"));
        }
        return b;
    }
    // Lit-to-dark and dark-to-lit changes.
    static int changes(const std::vector<bool>& v) {
        int n = 0;
        for (std::size_t i = 1; i < v.size(); ++i)
            n += v[i] != v[i - 1];
        return n;
    }
    static int lit_frames(const std::vector<bool>& v) { return int(std::count(v.begin(), v.end(), true)); }
};

TEST_F(Indicators, BlinkTheBusLampsAndTheDashboardTogetherInTimeWithTheTick) {
    open(1);
    press("/Canvas/engineStart");
    Blinks off = watch(1);
    EXPECT_EQ(lit_frames(off.lamp_l) + lit_frames(off.lamp_r) + lit_frames(off.hud_l), 0)
        << "all dark at first";

    press("/Canvas/uiHide/IndicatorLeft");
    EXPECT_TRUE(lit("indicator_l")) << "lit the frame it is pressed, with the first tick";
    Blinks left = watch(4);
    EXPECT_EQ(left.lamp_l, left.hud_l) << "the bus and the dashboard blink as one";
    EXPECT_EQ(lit_frames(left.lamp_r) + lit_frames(left.hud_r) + lit_frames(left.hud_hazards), 0);
    // 0.4 s lit, 0.4 s dark: ten changes in four seconds, lit half the time.
    EXPECT_NEAR(changes(left.lamp_l), 10, 1);
    EXPECT_NEAR(lit_frames(left.lamp_l), 120, 3);

    // Straight to the hazards: both sides and the hazard switch, in step.
    press("/Canvas/uiHide/Hazards");
    Blinks hazards = watch(2);
    EXPECT_EQ(hazards.lamp_l, hazards.lamp_r);
    EXPECT_EQ(hazards.lamp_l, hazards.hud_l);
    EXPECT_EQ(hazards.lamp_l, hazards.hud_r);
    EXPECT_EQ(hazards.lamp_l, hazards.hud_hazards);
    EXPECT_NEAR(changes(hazards.lamp_l), 5, 1);

    // A stop's scene hides the driving controls: the bus goes on blinking.
    gm().uiHide->set_active(false);
    Blinks hidden = watch(2);
    EXPECT_NEAR(changes(hidden.lamp_r), 5, 1);
    gm().uiHide->set_active(true);

    // The right indicator from the hazards, then off: only the right side, then nothing.
    press("/Canvas/uiHide/IndicatorRight");
    Blinks right = watch(2);
    EXPECT_EQ(lit_frames(right.lamp_l) + lit_frames(right.hud_l) + lit_frames(right.hud_hazards), 0);
    EXPECT_EQ(right.lamp_r, right.hud_r);
    EXPECT_GT(lit_frames(right.lamp_r), 0);
    press("/Canvas/uiHide/IndicatorRight");
    Blinks done = watch(1);
    EXPECT_EQ(lit_frames(done.lamp_l) + lit_frames(done.lamp_r) + lit_frames(done.hud_r), 0);
    EXPECT_TRUE(world->trace().of_kind("aborted").empty());
}

} // namespace
