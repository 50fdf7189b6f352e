/*
 * Checks the game's key table, which ties each key or pad button to names held down, an axis with
 * a sign, or operations to press. The first two tests look keys up and compare the action found
 * with a table of cases. The last walks the whole table to catch a name bound twice or left out of
 * the help text.
 */
#include "game/controls/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace engine;

namespace {

TEST(KeyMap, DrivingKeysHoldTheNamesTheControlsUse) {
    struct Case {
        const char* key;
        std::vector<std::string> holds;
        const char* axis;
        double sign;
    };
    const Case cases[] = {
        {"Up", {"up", "throttle"}, "Vertical", 1},
        {"W", {"up", "throttle"}, "Vertical", 1},
        {"S", {"down", "brake"}, "Vertical", -1},
        {"space", {"down", "brake"}, "", 0},
        {"A", {"left"}, "Horizontal", -1},
        {"right", {"right"}, "Horizontal", 1},
        {"pad:righttrigger", {"up", "throttle"}, "Vertical", 1},
    };
    for (const auto& c : cases) {
        const KeyAction* a = game::key_map().find(c.key);
        // Ends the test on a missing key, since the lines after it read through the pointer.
        ASSERT_NE(a, nullptr) << c.key;
        EXPECT_EQ(a->hold, c.holds) << c.key;
        EXPECT_EQ(a->axis, c.axis) << c.key;
        EXPECT_EQ(a->axis_sign, c.sign) << c.key;
    }
}

TEST(KeyMap, DashboardKeysPressButtonsByTheirOperation) {
    // A key may press more than one operation: escape both pauses and resumes, and return serves
    // the engine and cutscene skipping. The loop therefore searches the action's list instead of
    // comparing it whole.
    const std::pair<const char*, const char*> cases[] = {{"h", "Horn"},
                                                         {"l", "HeadLights"},
                                                         {"q", "Indicator_Left"},
                                                         {"e", "Indicator_Right"},
                                                         {"x", "Indicator_Hazard"},
                                                         {"c", "ChangeCamera"},
                                                         {"f", "Door"},
                                                         {"Escape", "pause"},
                                                         {"escape", "resume"},
                                                         {"Return", "engine"},
                                                         {"return", "Skip_Cutscene_*"},
                                                         {"pad:start", "pause"}};
    for (auto& [key, op] : cases) {
        const KeyAction* a = game::key_map().find(key);
        ASSERT_NE(a, nullptr) << key;
        EXPECT_NE(std::find(a->press_ops.begin(), a->press_ops.end(), op), a->press_ops.end())
            << key << " " << op;
    }
    // An unbound key yields null, not an empty action.
    EXPECT_EQ(game::key_map().find("F13"), nullptr);
    EXPECT_TRUE(game::key_map().find("F1")->help);
}

TEST(KeyMap, EveryNameMeansOneThingAndTheHelpListsEveryKey) {
    std::set<std::string> seen;
    std::string help;
    for (auto& line : game::key_map().help_lines())
        help += line + "\n";
    for (auto& a : game::key_map().actions)
        for (auto& n : a.names) {
            // insert reports false for a name already in the set, and the set spans all actions,
            // so a clash between two different actions is caught too.
            EXPECT_TRUE(seen.insert(n).second) << n << " is bound twice";
            // Pad names must be unique like the others but need not appear in the help.
            if (n.starts_with("pad:")) continue;
            std::string shown = n;
            // The help shows names with a capital first letter, so "space" is looked for as
            // "Space".
            shown[0] = char(std::toupper(shown[0]));
            EXPECT_NE(help.find(shown), std::string::npos) << n << " is missing from the help";
        }
}

} // namespace
