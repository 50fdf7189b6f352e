/*
 * Drives the vehicle selection screen through its named operations and checks browsing, buying,
 * selecting and leaving against what the screen shows and what the preferences hold. Tests put
 * cash or ownership keys in the store before opening the scene, press the arrows to reach a
 * vehicle, then compare the static index, the active objects and the texts, mostly through one
 * shared helper. Loading the gameplay scene waits four seconds after a selection, so that test
 * steps the clock and reads the load times from the trace.
 */
#include "game/menus/vehicle_selection.h"

#include "game/menus/level_selection.h"
#include "platform/services/device.h"
#include "support.h"

using game::VehicleSelection;

namespace {

// The fixture's row: Bus0 (price 0), Bus1 (500), Bus2 (1200).
class Garage : public test::MenuWorld {
protected:
    // Looked up anew on each call, so it still finds the right component after the scene or the
    // world has been replaced.
    VehicleSelection& screen() { return component<VehicleSelection>("/Screen"); }
    std::string text(const std::string& path) { return component<engine::Text>(path).text; }

    // What the screen shows: the one active vehicle, the price text, buy or select, the cash.
    void expect_shows(int vehicle, const std::string& price, bool owned, const std::string& cash,
                      const std::string& where) {
        EXPECT_EQ(VehicleSelection::_index, vehicle) << where;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(active("/Garage/Bus" + std::to_string(i)), i == vehicle) << where << ", bus " << i;
        EXPECT_EQ(text("/Canvas/Price"), price) << where;
        // Buy and Select exclude each other: exactly one is active, depending on whether the shown
        // vehicle is owned.
        EXPECT_EQ(active("/Canvas/Buy"), !owned) << where;
        EXPECT_EQ(active("/Canvas/Select"), owned) << where;
        EXPECT_EQ(text("/Canvas/Cash"), cash) << where;
    }
};

TEST_F(Garage, FreshStoreOwnsOnlyTheFirstVehicle) {
    VehicleSelection::_index = 2; // left over from an earlier visit
    world->clock().set_time_scale(0);
    open("VehicleSelectionN");
    EXPECT_EQ(prefs().get("Vehicle0"), 1) << "written as the screen starts";
    EXPECT_EQ(world->clock().time_scale(), 1.0);
    EXPECT_TRUE(world->device().screen_never_sleeps());
    expect_shows(0, "0", true, "0", "start");
    call(screen(), "Right");
    expect_shows(1, "500", false, "0", "vehicle 1");
    // Marked after the scene has started, so the write of Vehicle0 at the start is not counted
    // against the purchase.
    std::size_t mark = world->trace().size();
    call(screen(), "Buy");
    EXPECT_TRUE(active("/Canvas/ShortOfCash"));
    EXPECT_FALSE(active("/Canvas/Bought"));
    EXPECT_TRUE(events("pref_write", mark).empty()) << "a short purchase changes no key";
    expect_shows(1, "500", false, "0", "after the short purchase");
    call(screen(), "Ok");
    EXPECT_FALSE(active("/Canvas/ShortOfCash"));
}

TEST_F(Garage, TheFirstVehicleIsOwnedOnEveryStart) {
    // A stored value is overwritten too, not just a missing one: 7 becomes 1.
    prefs().set("Vehicle0", 7);
    open("VehicleSelectionN");
    EXPECT_EQ(prefs().get("Vehicle0"), 1);
    expect_shows(0, "0", true, "0", "start");
}

TEST_F(Garage, BuyingWithTheSavedCash) {
    const struct {
        const char* name;
        int cash;
        int vehicle;
        bool bought;
        int cash_after;
    } cases[] = {
        {"equal to the price", 500, 1, true, 0},
        {"above the price", 2000, 2, true, 800},
        {"one short", 1199, 2, false, 1199},
        {"no cash", 0, 1, false, 0},
    };
    for (auto& c : cases) {
        make_world(true);
        prefs().set("TotalCash", c.cash);
        open("VehicleSelectionN");
        for (int i = 0; i < c.vehicle; ++i)
            call(screen(), "Right");
        std::size_t mark = world->trace().size();
        call(screen(), "Buy");
        std::string key = "Vehicle" + std::to_string(c.vehicle);
        EXPECT_EQ(prefs().get(key), c.bought ? 1 : 0) << c.name;
        EXPECT_EQ(prefs().get("TotalCash"), c.cash_after) << c.name;
        // A purchase writes two keys, the ownership and the reduced cash: 2000 saved less 1200 for
        // Bus2 leaves 800. A refused one writes neither.
        EXPECT_EQ(events("pref_write", mark).size(), c.bought ? 2u : 0u) << c.name;
        EXPECT_EQ(active("/Canvas/Bought"), c.bought) << c.name;
        EXPECT_EQ(active("/Canvas/ShortOfCash"), !c.bought) << c.name;
        // An owned vehicle shows 0 in place of its price.
        std::string price = c.bought ? "0" : (c.vehicle == 1 ? "500" : "1200");
        expect_shows(c.vehicle, price, c.bought, std::to_string(c.cash_after), c.name);

        // Owned now or not, a second press never takes more cash than one purchase.
        call(screen(), "Buy");
        EXPECT_EQ(prefs().get("TotalCash"), c.cash_after) << c.name << ", second press";
    }
}

TEST_F(Garage, AnOwnedVehicleStaysOwnedOnTheNextVisit) {
    // 1500 pays for Bus2 and leaves 300. Bus1 is passed on the way without buying, so it must
    // still show its price on the next visit.
    prefs().set("TotalCash", 1500);
    open("VehicleSelectionN");
    call(screen(), "Right");
    call(screen(), "Right");
    call(screen(), "Buy");
    // Loading the scene again in the same world keeps the preferences but restarts the screen,
    // which goes back to vehicle 0.
    open("VehicleSelectionN");
    expect_shows(0, "0", true, "300", "next visit");
    call(screen(), "Right");
    expect_shows(1, "500", false, "300", "vehicle 1");
    call(screen(), "Right");
    expect_shows(2, "0", true, "300", "the bought vehicle");
}

TEST_F(Garage, ArrowsStopAtBothEnds) {
    open("VehicleSelectionN");
    const struct {
        const char* op;
        int index;
    } steps[] = {{"Left", 0}, {"Right", 1}, {"Right", 2}, {"Right", 2},
                 {"Left", 1}, {"Left", 0},  {"Left", 0}};
    for (auto& s : steps) {
        at("/Garage/Bus0").set_active(true); // a stray vehicle: the refresh puts it away
        // A press that cannot move the index still refreshes the row: at the fourth step the index
        // stays 2, yet Bus0 must be off again.
        call(screen(), s.op);
        EXPECT_EQ(VehicleSelection::_index, s.index) << s.op;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(active("/Garage/Bus" + std::to_string(i)), i == s.index) << s.op << ", bus " << i;
    }
}

TEST_F(Garage, TwoSelectPressesWithinFourSecondsLoadOnce) {
    game::LevelSelection::LevelNo = 6;
    open("VehicleSelectionN");
    double first = world->clock().time();
    call(screen(), "SelectVehicle");
    EXPECT_TRUE(active("/Canvas/Loading"));
    // The second press comes at 1.5 s, so its own load would fall due at about 5.5 s if it were
    // still pending.
    world->advance(1.5);
    call(screen(), "SelectVehicle");
    while (world->clock().time() < first + 4) {
        EXPECT_TRUE(screen().is_invoking("Next_Scene"));
        world->frame();
    }
    // The first call has just run; the scene is replaced at the start of the next frame.
    ASSERT_EQ(world->scene()->name(), "VehicleSelectionN");
    EXPECT_FALSE(screen().is_invoking("Next_Scene")) << "the first call cancelled its twin";
    // Runs well past the time when the second press would have loaded the scene, so a second load
    // would show up in the trace.
    world->advance(6);
    auto loads = load_times("scene_day");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_GE(loads[0], first + 4);
    EXPECT_LT(loads[0], first + 4.1);
    EXPECT_EQ(game::LevelSelection::LevelNo, 6) << "the screen does not choose the level";
}

TEST_F(Garage, SelectSavesTheShownVehicleForTheGameplayScene) {
    prefs().set("Vehicle1", 1);
    open("VehicleSelectionN");
    call(screen(), "Right");
    call(screen(), "SelectVehicle");
    // The press itself writes the key, before the delayed load has run.
    EXPECT_EQ(prefs().get("SelectedVehicle"), 1);
    call(screen(), "Left");
    EXPECT_EQ(prefs().get("SelectedVehicle"), 1) << "browsing alone chooses nothing";
}

TEST_F(Garage, BackLeadsToTheHub) {
    open("VehicleSelectionN");
    call(screen(), "Back");
    world->frame();
    EXPECT_EQ(world->scene()->name(), "mainmenu");
}

TEST_F(Garage, APriceListShorterThanTheRowStopsAtTheMissingPrice) {
    open("VehicleSelectionN");
    // Leaves Bus2 without a price. The index moves to 2 first, then the missing entry ends the
    // operation, which the trace records as one aborted event.
    screen().VehiclePrice = {0, 500};
    call(screen(), "Right");
    call(screen(), "Right");
    EXPECT_EQ(VehicleSelection::_index, 2);
    EXPECT_EQ(events("aborted").size(), 1u);
    // More than either listed price, so what stops the purchase is the missing entry and not a
    // lack of cash.
    prefs().set("TotalCash", 100000);
    call(screen(), "Buy");
    EXPECT_EQ(prefs().get("Vehicle2"), 0);
    EXPECT_EQ(prefs().get("TotalCash"), 100000);
}

} // namespace
