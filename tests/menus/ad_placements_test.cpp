// The advert requests each menu makes, with and without the ad service.
#include "support.h"

namespace {

class AdPlacements : public test::MenuWorld {};

// These texts must match the entries of ad_requests exactly: the operation, then the position
// where there is one.
const char* const TopBanner = "show_banner top";
const char* const TopLeft = "show_banner top_left";
const char* const TopRight = "show_banner top_right";
const char* const RectBottomLeft = "show_rectangle_banner bottom_left";
const char* const HideTop = "hide_banner top";
const char* const HideTopLeft = "hide_banner top_left";
const char* const HideBottomLeft = "hide_banner bottom_left";
const char* const HideBottomRight = "hide_banner bottom_right";
const char* const Interstitial = "show_interstitial";
const char* const Exit = "/Canvas/ExitPanel";
const char* const Settings = "/Canvas/Settings";

// One row is one call on a newly opened scene. The request list must match completely and in
// order, so an empty list means that the call asks for no advert.
struct Placement {
    const char* scene;
    const char* behaviour;
    const char* op; // null: the scene's start
    double run;     // seconds to run after the call
    std::vector<std::string> requests;
    const char* shown; // an object the call must have activated, ads or not (null: none)
    const char* hidden;
};

TEST_F(AdPlacements, EachMenuMakesItsRequestsOnlyWithTheAdService) {
    // The two waiting operations run for 2.1 and 3.1 seconds, just past their waits of 2 and 3
    // seconds, so the interstitial has been requested by the time of the check.
    const std::vector<Placement> cases = {
        {"mainmenu", "/Hub", nullptr, 0, {TopBanner}, nullptr, nullptr},
        {"mainmenu", "/Hub", "exit", 0, {HideTop, TopLeft, RectBottomLeft}, Exit, nullptr},
        {"mainmenu", "/Hub", "exitclose", 0, {HideBottomLeft, HideTopLeft, TopBanner}, nullptr, Exit},
        {"mainmenu", "/Hub", "setting", 0, {HideTop, TopLeft, RectBottomLeft}, Settings, nullptr},
        {"mainmenu", "/Hub", "settingclose", 0, {HideBottomLeft, HideTopLeft, TopBanner}, nullptr, Settings},
        {"mainmenu", "/Hub", "ModeWait", 2.1, {Interstitial}, "/Canvas/LevelPanel", "/Canvas/Loading"},
        {"mainmenu", "/Hub", "ModeBackWait", 3.1, {Interstitial}, nullptr, "/Canvas/Loading"},
        {"mainmenu", "/Hub", "play", 0, {}, "/Canvas/ModePanel", "/Canvas/MainPanel"},
        {"MainMenu1", "/Menu", nullptr, 0, {TopLeft, TopRight}, nullptr, nullptr},
        {"MainMenu1", "/Menu", "exitbtn", 0, {TopLeft, TopRight, Interstitial}, Exit, nullptr},
        {"MainMenu1", "/Menu", "no", 0, {}, nullptr, Exit},
        {"MainMenu1", "/Menu", "setting", 0, {TopLeft, TopRight}, "/Canvas/SettingPanel", nullptr},
        {"MainMenu1", "/Menu", "settingclose", 0, {}, nullptr, "/Canvas/SettingPanel"},
        {"VehicleSelectionN",
         "/Screen",
         nullptr,
         0,
         {TopLeft, TopRight, HideBottomLeft, HideBottomRight},
         "/Canvas/Select",
         "/Canvas/Buy"},
        {"startup", "/Splash", nullptr, 0, {}, nullptr, nullptr},
    };
    // The panel checks are the same in both passes; only the expected requests change, to none
    // when the service is absent.
    for (bool with_ads : {true, false}) {
        for (auto& c : cases) {
            std::string name = std::string(c.scene) + " " + (c.op ? c.op : "start") +
                               (with_ads ? "" : " without the ad service");
            make_world(with_ads);
            // Taken before the scene opens, so that rows without an operation see the requests
            // made by the start itself.
            std::size_t mark = world->trace().size();
            open(c.scene);
            if (c.op) {
                // Dialogs start open so that closing them shows.
                for (const char* d : {Exit, Settings, "/Canvas/SettingPanel"})
                    if (world->scene()->find(d)) at(d).set_active(true);
                // Moved past the start's requests and anything caused by opening the dialogs,
                // leaving only what the operation asks for. For exitbtn that is two banners and an
                // interstitial, without the two banners from the start.
                mark = world->trace().size();
                // The behaviour is taken to be the first component of its object, so a scene that
                // adds another one before it would send the call to the wrong place.
                call(*at(c.behaviour).components().front(), c.op);
                world->advance(c.run);
            }
            EXPECT_EQ(ad_requests(mark), with_ads ? c.requests : std::vector<std::string>{}) << name;
            // Rows with null have no object to look up, so the check must be skipped for them.
            if (c.shown) {
                EXPECT_TRUE(active(c.shown)) << name;
            }
            if (c.hidden) {
                EXPECT_FALSE(active(c.hidden)) << name;
            }
            // An operation that stops halfway could still have made the right requests, so an
            // abort is checked for separately.
            EXPECT_TRUE(events("aborted").empty()) << name;
        }
    }
}

} // namespace
