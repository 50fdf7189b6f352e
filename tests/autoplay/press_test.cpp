// Autoplay, the driver's click and a player's finger press through one hit test: what covers a
// button for one covers it for all. The driver's press is the one way past a cover, by design.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "game/autoplay/screen.h"
#include "platform/automation/driver.h"
#include "platform/services/standard_services.h"
#include "platform/ui/ui.h"
#include "tests/platform/harness.h"

using engine::World;

namespace {

// A button on layer 5 and, after it in the tree, a panel that is off until a case shows it.
std::string scene(int cover_layer, double cover_alpha, const char* cover_size) {
    return std::string(R"({"objects": [
  {"name": "Target", "components": [{"type": "Probe"}]},
  {"name": "Go", "components": [
    {"type": "UiRect", "size": [200, 80], "layer": 5},
    {"type": "Button", "bindings": [{"target": "/Target", "type": "Probe", "op": "allow"}]}]},
  {"name": "Cover", "active": false, "components": [
    {"type": "UiRect", "size": )") +
           cover_size + R"(, "alpha": )" + std::to_string(cover_alpha) + R"(, "layer": )" +
           std::to_string(cover_layer) + R"(}]}
]})";
}

struct Case {
    const char* what;
    int layer;
    double alpha;
    const char* size;
    bool blocks;
};

const Case kCases[] = {
    {"a full-screen panel on the button's own layer, later in the tree", 5, 0.8, "[1280, 720]", true},
    {"a full-screen panel on a higher layer", 9, 0.8, "[1280, 720]", true},
    {"a full-screen panel on a lower layer", 1, 0.8, "[1280, 720]", false},
    {"a full-screen rect without a background", 5, 0, "[1280, 720]", false},
};

struct Cover : ::testing::TestWithParam<Case> {
    World world{test::quiet_options(), engine::standard_services()};
    engine::Driver driver{world};
    game::Screen screen;

    void SetUp() override {
        const Case& c = GetParam();
        world.load_scene_file(test::write_temp("cover.json", scene(c.layer, c.alpha, c.size)));
        world.frame();
        ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
        screen.scan(*world.scene());
    }
    nlohmann::json drive(const std::string& line) { return nlohmann::json::parse(driver.handle(line)); }
    const game::Screen::Press& go() { return *screen.find("Probe", "allow"); }
    int presses() { return test::count(world.trace(), "press"); }
};

TEST_P(Cover, StopsAutoplayAndAClickAlike) {
    const Case& c = GetParam();
    screen.look(world);
    ASSERT_TRUE(screen.can_press(go())) << "nothing covers the button yet";

    world.scene()->find("/Cover")->set_active(true);
    screen.look(world);
    EXPECT_EQ(screen.can_press(go()), !c.blocks) << c.what;
    EXPECT_EQ(screen.pressable("Probe", "allow") != nullptr, !c.blocks) << c.what;
    EXPECT_EQ(screen.press(world, go()), !c.blocks) << c.what;
    world.frame();
    EXPECT_EQ(presses(), c.blocks ? 0 : 1) << c.what << ": autoplay's press";

    auto click = drive(R"({"cmd": "click", "path": "/Go"})");
    ASSERT_TRUE(click["ok"]) << click.dump();
    EXPECT_EQ(click["reached"].is_null(), c.blocks) << c.what;
    world.frame();
    EXPECT_EQ(presses(), c.blocks ? 0 : 2) << c.what << ": the driver's click";

    // The driver's press fires the bindings whatever covers the button.
    EXPECT_TRUE(drive(R"({"cmd": "press", "path": "/Go"})")["pressed"]);
}

INSTANTIATE_TEST_SUITE_P(Covers, Cover, ::testing::ValuesIn(kCases));

// A look lays the UI out only when asked about a live button: each change to the button is seen
// at the next look, whichever way it goes.
TEST(ScreenLook, SeesEachChangeOfTheButtonAtTheNextLook) {
    World world{test::quiet_options(), engine::standard_services()};
    world.load_scene_file(test::write_temp("look.json", scene(1, 0.8, "[1280, 720]")));
    world.frame();
    game::Screen screen;
    screen.scan(*world.scene());
    const game::Screen::Press& go = *screen.find("Probe", "allow");
    engine::Object& object = *world.scene()->find("/Go");
    engine::Button& button = *object.get_component<engine::Button>();
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"as loaded", [] {}},
        {"its object hidden", [&] { object.set_active(false); }},
        {"shown again", [&] { object.set_active(true); }},
        {"the button disabled", [&] { button.set_enabled(false); }},
        {"enabled again", [&] { button.set_enabled(true); }},
        {"greyed", [&] { button.interactable = false; }},
        {"not greyed", [&] { button.interactable = true; }},
    };
    for (const auto& [what, change] : steps) {
        change();
        world.frame();
        screen.look(world);
        bool can = object.active_in_hierarchy() && button.enabled() && button.interactable;
        EXPECT_EQ(screen.can_press(go), can) << what;
        EXPECT_EQ(screen.pressable("Probe", "allow") != nullptr, can) << what;
    }
}

} // namespace
