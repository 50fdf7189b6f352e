// The banner components that follow their object's active state, and the analytics buttons.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/menus/level_selection.h"
#include "game/services/banner_panels.h"
#include "game/services/firebase_call.h"
#include "platform/services/ads.h"
#include "support.h"

using engine::BannerKind;
using engine::BannerPosition;

namespace {

constexpr auto None = BannerKind::None, Std = BannerKind::Standard, Rect = BannerKind::Rectangle;
// By position: top, top-left, top-right, bottom-left, bottom-right.
using Banners = std::array<BannerKind, engine::kBannerPositions>;

// Reads all five positions at once, so a comparison also catches a banner that turned up in a
// place no request named. It needs a world made with the ad service, because the result of ads()
// is used directly.
Banners banners(engine::World& w) {
    Banners b{};
    for (int p = 0; p < engine::kBannerPositions; ++p)
        b[p] = w.ads()->banner(static_cast<BannerPosition>(p));
    return b;
}

// The request lists are compared whole and in order, while shown and hidden give the full screen
// state after each toggle.
struct PanelCase {
    const char* name;
    std::function<void(engine::Object&)> add;
    Banners before; // what earlier requests left on screen
    std::vector<std::string> on_show, on_hide;
    Banners shown, hidden;
};

// Wraps a component type in a function so that one table can hold different types. Each call adds
// a new component to the object it is given.
template <class T>
std::function<void(engine::Object&)> with() {
    return [](engine::Object& o) { o.add_component<T>(); };
}

// In the second case the screen starts with top and top-right banners. Showing the panel drops
// top-right and adds top-left and the rectangle; hiding it removes those two only, so top alone is
// left and top-right does not come back.
const std::vector<PanelCase> kPanels = {
    {"Banners",
     with<game::Banners>(),
     {None, None, None, None, None},
     {"show_banner top_left", "show_banner top_right", "show_rectangle_banner bottom_left"},
     {"hide_banner top_left", "hide_banner top_right", "hide_banner bottom_left"},
     {None, Std, Std, Rect, None},
     {None, None, None, None, None}},
    {"Rectangle_Banner over a top-right banner",
     with<game::Rectangle_Banner>(),
     {Std, None, Std, None, None},
     {"hide_banner top_right", "show_banner top_left", "show_rectangle_banner bottom_left"},
     {"hide_banner bottom_left", "hide_banner top_left"},
     {Std, Std, None, Rect, None},
     {Std, None, None, None, None}},
    {"Rectangle_Banner1",
     with<game::Rectangle_Banner1>(),
     {None, None, Std, None, None},
     {"show_rectangle_banner bottom_left"},
     {"hide_banner bottom_left"},
     {None, None, Std, Rect, None},
     {None, None, Std, None, None}},
};

// Puts the given banners on screen, as earlier screens' requests would have.
void leave_on_screen(engine::World& w, const Banners& b) {
    // Positions marked None are skipped, not hidden, so a banner that is already up there stays.
    for (int p = 0; p < engine::kBannerPositions; ++p) {
        auto pos = static_cast<BannerPosition>(p);
        if (b[p] == Std) w.ads()->show_banner(pos);
        if (b[p] == Rect) w.ads()->show_rectangle_banner(pos);
    }
}

class BannerPanels : public test::MenuWorld {};
class FirebaseCall : public test::MenuWorld {};

TEST_F(BannerPanels, BringTheirBannersWithTheirObjectEachTime) {
    for (auto& c : kPanels) {
        make_world(true);
        engine::World& w = *world;
        leave_on_screen(w, c.before);
        auto& scene = w.create_scene("t");
        auto& panel = scene.create_object("Panel");
        // Inactive before the component is added, so the first activation inside the loop is the
        // one that makes the requests.
        panel.set_active(false);
        c.add(panel);
        w.frame();
        for (int round = 0; round < 2; ++round) {
            std::string where = std::string(c.name) + ", round " + std::to_string(round);
            // No frame runs between a toggle and its checks, so the requests must be made during
            // set_active itself. Taking a new mark before each toggle keeps the two lists apart.
            std::size_t mark = w.trace().size();
            panel.set_active(true);
            EXPECT_EQ(ad_requests(mark), c.on_show) << where;
            EXPECT_EQ(banners(w), c.shown) << where;
            mark = w.trace().size();
            panel.set_active(false);
            EXPECT_EQ(ad_requests(mark), c.on_hide) << where;
            EXPECT_EQ(banners(w), c.hidden) << where;
            // Hiding may end in a different state from the one the case began with, as when
            // top-right is gone, so the second round needs the start put back. These requests come
            // before the next mark and are not counted.
            if (round == 0) leave_on_screen(w, c.before);
        }
    }
}

TEST_F(BannerPanels, WithoutTheAdServiceDoNothingAndTheObjectCarriesOn) {
    for (auto& c : kPanels) {
        make_world(false);
        engine::World& w = *world;
        auto& scene = w.create_scene("t");
        auto& panel = scene.create_object("Panel");
        c.add(panel);
        w.frame();
        // The panel was active from the start, so switching it off and on again runs both the
        // hiding and the showing path without an ad service.
        panel.set_active(false);
        panel.set_active(true);
        w.frame();
        EXPECT_TRUE(ad_requests().empty()) << c.name;
        EXPECT_TRUE(w.trace().of_kind("aborted").empty()) << c.name;
        EXPECT_TRUE(panel.get_component<engine::Behaviour>()->live()) << c.name;
    }
}

TEST_F(BannerPanels, ASceneUnloadTakesThePanelsBannersAway) {
    make_world(true);
    engine::World& w = *world;
    auto& scene = w.create_scene("t");
    scene.create_object("Panel").add_component<game::Banners>();
    w.frame();
    EXPECT_EQ(banners(w), (Banners{None, Std, Std, Rect, None}));
    // Nobody deactivates the panel here, so the banners can only go as a result of its scene being
    // replaced.
    w.load_scene("scene_day");
    w.frame();
    EXPECT_EQ(banners(w), (Banners{None, None, None, None, None}));
}

TEST_F(FirebaseCall, EachButtonReportsOneEventForTheCurrentLevel) {
    const struct {
        const char* op;
        const char* prefix;
    } cases[] = {
        {"LevelPause", "level_pause_"},       {"LevelResume", "level_resume_"},
        {"LevelRestart", "level_restart_"},   {"LevelHome", "level_home_"},
        {"LevelComplete", "level_complete_"}, {"LevelFail", "leve_fail_"},
        {"LevelStart", "level_complete_"},    {"LevelSelect", "leve_fail_"},
        {"LevelNext", "leve_fail_"},          {"SelectVehicle", "leve_fail_"},
    };
    // Index 0 shows that the number goes into the event name unshifted: LevelPause gives
    // level_pause_0, then level_pause_7.
    for (int level : {0, 7}) {
        game::LevelSelection::LevelNo = level;
        make_world(false); // reports do not depend on the ad service
        engine::World& w = *world;
        auto& scene = w.create_scene("t");
        auto& calls = scene.create_object("Buttons").add_component<game::FirebaseCall>();
        w.frame();
        for (auto& c : cases) {
            // The trace keeps earlier events, so the count must grow by exactly one for each
            // operation. The assertion also guarantees that back() below has an element to return.
            std::size_t before = w.trace().of_kind("analytics").size();
            engine::call_operation(calls, c.op);
            auto events = w.trace().of_kind("analytics");
            ASSERT_EQ(events.size(), before + 1) << c.op;
            EXPECT_EQ(events.back().data.find("event")->as_string(), c.prefix + std::to_string(level))
                << c.op;
            EXPECT_EQ(calls.level_index(), level) << c.op;
        }
    }
}

} // namespace
