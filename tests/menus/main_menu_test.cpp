/*
 * Runs the two menu scenes in a headless world and checks what their button operations leave
 * behind: label text, saved preferences, listener volume, the quit request and the link events in
 * the trace. Each test opens a fixture scene, calls operations by name on the component at "/Menu"
 * or "/Hub", and compares the result. Where saved state or a quit request would carry over between
 * cases, the loop builds a new world first.
 */
#include "game/menus/main_menu.h"

#include "platform/components/audio.h"
#include "platform/services/device.h"
#include "support.h"

using game::MainMenu1;

namespace {

class Menu : public test::MenuWorld {
protected:
    MainMenu1& menu() { return component<MainMenu1>("/Menu"); }
    std::string cash() { return component<engine::Text>("/Canvas/Cash").text; }
};

TEST_F(Menu, ShowsTheSavedCashWhenItStarts) {
    const struct {
        std::optional<int> saved;
        const char* shown;
    } cases[] = {{{}, "0"}, {0, "0"}, {750, "750"}, {-20, "-20"}, {2147483647, "2147483647"}};
    for (auto& c : cases) {
        make_world(true);
        // The write has to come before open, because the label is filled during the scene's first
        // frame. The empty case leaves the key unwritten, and a missing value must show the same 0
        // as a stored one.
        if (c.saved) prefs().set("TotalCash", *c.saved);
        world->clock().set_time_scale(0);
        open("MainMenu1");
        EXPECT_EQ(cash(), c.shown);
        EXPECT_EQ(world->clock().time_scale(), 1.0);
        // 5 matches none of the shown values, so a label that read the store again would be caught
        // here.
        prefs().set("TotalCash", 5);
        world->frames(2);
        EXPECT_EQ(cash(), c.shown) << "filled once, at the start";
    }
}

TEST_F(Menu, BothMenusQuitFromTheirExitDialog) {
    const struct {
        const char *scene, *behaviour, *op;
    } screens[] = {{"MainMenu1", "/Menu", "yes"}, {"mainmenu", "/Hub", "quit"}};
    for (auto& s : screens) {
        make_world(true);
        open(s.scene);
        EXPECT_FALSE(world->device().quit_requested()) << s.scene;
        // Takes the first component whatever its type, so one loop can drive two different menu
        // classes. The fixtures must keep the menu behaviour first on its object.
        call(*at(s.behaviour).components().front(), s.op);
        EXPECT_TRUE(world->device().quit_requested()) << s.scene;
    }
}

TEST_F(Menu, PlayLeadsToVehicleSelection) {
    open("MainMenu1");
    call(menu(), "play");
    EXPECT_EQ(world->scene()->name(), "MainMenu1") << "replaced at the next frame";
    world->frame();
    EXPECT_EQ(world->scene()->name(), "VehicleSelectionN");
}

TEST_F(Menu, LinksOpenTheMenusOwnAddresses) {
    open("MainMenu1");
    const struct {
        const char* op;
        const char* url;
    } cases[] = {
        {"more", "https://store.example.com/developer?id=Studio+Games"},
        {"pp", "https://studio.example.com/privacy-menu"},
        {"rateus", "https://store.example.com/details?id=com.studio.bus%20game%261"},
    };
    for (auto& c : cases) {
        // The three links share one world, so the mark keeps events of earlier links out of the
        // count.
        std::size_t mark = world->trace().size();
        call(menu(), c.op);
        auto opened = events("open_url", mark);
        ASSERT_EQ(opened.size(), 1u) << c.op;
        EXPECT_EQ(opened[0].data.find("url")->as_string(), c.url) << c.op;
    }
}

// Both menus have the same pair of sound buttons under different names.
TEST_F(Menu, SoundButtonsSaveTheChoiceAndSetTheListenerAtOnce) {
    const struct {
        const char *scene, *behaviour, *on_op, *off_op, *on_button, *off_button;
    } screens[] = {
        {"MainMenu1", "/Menu", "musicon", "musicOfff", "/Canvas/SettingPanel/MusicOn",
         "/Canvas/SettingPanel/MusicOff"},
        {"mainmenu", "/Hub", "musicOnn", "musicOfff", "/Canvas/Settings/MusicOn",
         "/Canvas/Settings/MusicOff"},
    };
    for (auto& s : screens) {
        make_world(true);
        open(s.scene);
        auto& target = *at(s.behaviour).components().front();
        // The second and third calls reverse a state the test itself has set, whatever the scene
        // started with.
        for (bool on : {false, true, false}) {
            std::size_t mark = world->trace().size();
            call(target, on ? s.on_op : s.off_op);
            EXPECT_EQ(engine::listener_volume(*world), on ? 1.0 : 0.0) << s.scene;
            EXPECT_EQ(prefs().get("Sound"), on ? 1 : 0) << s.scene;
            // The visible button offers the opposite choice: with sound on, the off button is
            // active and the on button is hidden.
            EXPECT_EQ(active(s.off_button), on) << s.scene;
            EXPECT_EQ(active(s.on_button), !on) << s.scene;
            EXPECT_EQ(events("pref_write", mark).size(), 1u) << s.scene;
        }
    }
}

} // namespace
