// The road scene driven through the automation driver, as a tester checks it: the bus is moved
// from zone to zone along the road and the answers are read against the stops' timings.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "tests/platform/harness.h"

namespace {

using Json = nlohmann::json;
using Check = std::function<void(const Json&)>;

struct Step {
    std::string command;
    Check check;
};

// Commands.
std::string put(double z, double x = 0) {
    return R"({"cmd":"set","path":"/Bus","position":[)" + std::to_string(x) + ",0," + std::to_string(z) +
           "]}";
}
std::string wait(double seconds) {
    return R"({"cmd":"advance","seconds":)" + std::to_string(seconds) + "}";
}
const std::string kFrame = R"({"cmd":"advance","frames":1})";
std::string get(const std::string& path) {
    return R"({"cmd":"get","path":")" + path + "\"}";
}

// Readings of a "get" answer.
const Json& component(const Json& a, const std::string& type) {
    for (auto& c : a.at("object").at("components"))
        if (c.at("type") == type) return c;
    throw std::runtime_error("no " + type + " in " + a.dump());
}
double drag(const Json& a) {
    return component(a, "RigidBody").at("fields").at("drag").get<double>();
}
bool kinematic(const Json& a) {
    return component(a, "RigidBody").at("fields").at("is_kinematic").get<bool>();
}
bool active(const Json& a) {
    return a.at("object").at("active").get<bool>();
}
bool enabled(const Json& a, const std::string& type) {
    return component(a, type).at("enabled").get<bool>();
}

// Checks on the answer of the step they follow.
Check is_active(bool on) {
    return [on](const Json& a) { EXPECT_EQ(active(a), on) << a.dump(); };
}
Check has_drag(double d) {
    return [d](const Json& a) { EXPECT_DOUBLE_EQ(drag(a), d); };
}
Check bus(double d, bool frozen) {
    return [d, frozen](const Json& a) {
        EXPECT_DOUBLE_EQ(drag(a), d);
        EXPECT_EQ(kinematic(a), frozen);
    };
}
Check is_enabled(const std::string& type, bool on) {
    return [type, on](const Json& a) { EXPECT_EQ(enabled(a, type), on) << type << " " << a.dump(); };
}
Check gone() {
    return [](const Json& a) { EXPECT_FALSE(a.at("ok").get<bool>()) << a.dump(); };
}

TEST(DriveSession, TheBusAlongTheRoadAtLevelIndex4) {
    const std::string scene = (std::filesystem::path(BUSGAME_FIXTURES) / "bus" / "road.json").string();
    const Check none;
    std::vector<Step> steps = {
        {R"({"cmd":"load","scene":")" + scene + R"(","level":4})", none},
        {get("/Sign/one"), is_active(false)}, // the arrows' first step, at the scene's start
        {get("/Sign/one_a"), is_active(true)},
        {R"({"cmd":"call","path":"/GameManager","type":"GameManager","op":"engine"})", none},

        // The emergency stop: halted at 1 s, frozen from 2 s to 8 s, traffic gone at 11 s, students at 33 s.
        {put(20), none},
        {wait(0.9), none},
        {get("/Bus"), bus(0, false)},
        {get("/Crossing"), is_active(false)},
        {get("/Traffic"), is_active(true)},
        {get("/Student"), is_enabled("WaypointFollower", true)},
        {get("/Student"), is_enabled("Animator", true)},
        {wait(0.2), none},
        {get("/Bus"), bus(8, false)},
        {get("/Controls"), is_active(false)},
        {wait(0.8), none},
        {get("/Bus"), bus(8, false)},
        {wait(0.2), none},
        {get("/Bus"), bus(8, true)},
        {wait(5.8), none},
        {get("/Bus"), bus(8, true)},
        {wait(0.2), none},
        {get("/Bus"), bus(0.01, false)},
        {get("/Controls"), is_active(true)},
        {wait(2.8), none},
        {get("/Traffic"), is_active(true)},
        {wait(0.2), none},
        {get("/Traffic"), is_active(false)},
        {wait(21.8), none},
        {get("/Student"), is_active(true)},
        {wait(0.2), none},
        {get("/Student"), is_active(false)},

        // The voice prompt goes once heard.
        {put(40), none},
        {kFrame, none},
        {get("/Prompt"), is_active(false)},

        // The barrier opens on entry, closes on exit and switches off 2 s later.
        {put(60), none},
        {kFrame, none},
        {get("/Gate/Arm"),
         [](const Json& a) {
             EXPECT_TRUE(enabled(a, "Animator"));
             EXPECT_EQ(component(a, "Animator").at("fields").at("parameters").at("move"), 1);
         }},
        {put(70), none},
        {kFrame, none},
        {get("/Gate/Arm"),
         [](const Json& a) {
             EXPECT_TRUE(enabled(a, "Animator"));
             EXPECT_EQ(component(a, "Animator").at("fields").at("parameters").at("move"), 2);
         }},
        {wait(1.8), none},
        {get("/Gate/Arm"), is_enabled("Animator", true)},
        {wait(0.3), none},
        {get("/Gate/Arm"), is_enabled("Animator", false)},

        // The release zone sends the waiting vehicles off; the car then halts for the bus standing
        // in its way and drives on once the bus has gone.
        {put(80), none},
        {kFrame, none},
        {get("/Release"), is_active(false)},
        {get("/Van"), is_enabled("WaypointFollower", true)},
        {get("/Car"), is_enabled("WaypointFollower", true)},
        {get("/Car/Tyre1"), is_enabled("TyreSpinner", true)},
        {get("/Parked"), is_enabled("WaypointFollower", false)},
        {put(-185, 40), none},
        {wait(3), none},
        {get("/Car"), is_enabled("WaypointFollower", false)},
        {get("/Car/Tyre1"), is_enabled("TyreSpinner", false)},
        {put(90), none},
        {kFrame, none},
        {get("/Car"), is_enabled("WaypointFollower", true)},
        {get("/Car/Tyre2"), is_enabled("TyreSpinner", true)},

        // The first stop: halted, its door scene calls the boarding 1 s in; the stop's own release
        // comes at 4 s, the checkpoints 14 s after the boarding began.
        {put(100), none},
        {kFrame, none},
        {get("/Bus"), has_drag(8)},
        {get("/Stop"), is_enabled("BoxCollider", false)},
        {get("/Stop/Sign"), is_active(false)},
        {get("/DoorPick"), is_active(true)},
        {get("/Controls"), is_active(false)},
        {wait(1.1), none},
        {get("/PickScene2"), is_active(true)},
        {get("/Level/Marker"), is_active(false)},
        {wait(2.8), none},
        {get("/Bus"), has_drag(8)},
        {wait(0.2), none},
        {get("/Bus"), has_drag(0.01)},
        {wait(10.8), none},
        {get("/Checkpoints5"), is_active(false)},
        {wait(0.2), none},
        {get("/Checkpoints5"), is_active(true)},

        // The second stop holds hard until the level's script, started from its door scene, is 4 s in.
        {put(120), none},
        {kFrame, none},
        {get("/Bus"), has_drag(15)},
        {get("/SecondStop"), gone()},
        {get("/DoorPick2"), is_active(true)},
        {wait(1.1), none},
        {get("/Cover"), is_active(true)},
        {wait(3.8), none},
        {get("/Bus"), has_drag(15)},
        {wait(0.2), none},
        {get("/Bus"), has_drag(0.01)},
        {wait(5.5), none},

        // The drop-off: halted, then its door scene's call holds harder at this level and completes it.
        {put(140), none},
        {kFrame, none},
        {get("/Bus"), has_drag(7)},
        {get("/DropOff"), is_active(false)},
        {get("/DoorDrop"), is_active(true)},
        {wait(1.1), none},
        {get("/Bus"), has_drag(10)},
        {get("/DropScene2"), is_active(true)},
        {wait(13.8), none},
        {get("/CompletePanel"), is_active(false)},
        {wait(0.2), none},
        {get("/CompletePanel"), is_active(true)},
        {R"({"cmd":"prefs"})", [](const Json& a) { EXPECT_EQ(a.at("prefs").at("Level4"), 1) << a.dump(); }},

        // Water fails 3 s after the entry, though the bus left at once.
        {put(160), none},
        {kFrame, none},
        {get("/Bus"), has_drag(5)},
        {put(170), none},
        {wait(2.8), none},
        {get("/FailPanel"), is_active(false)},
        {wait(0.3), none},
        {get("/FailPanel"), is_active(true)},

        // The goal halts the bus and celebrates; it stays.
        {put(180), none},
        {kFrame, none},
        {get("/Bus"), has_drag(10)},
        {get("/Confetti"), is_active(true)},
        {get("/Goal"), is_active(true)},

        // A checkpoint swaps its markers and is gone 2 s later.
        {put(200), none},
        {kFrame, none},
        {get("/Passed"), is_active(true)},
        {get("/Pass/Flag"), is_active(false)},
        {wait(1.8), none},
        {get("/Pass"), is_active(true)},
        {wait(0.3), none},
        {get("/Pass"), gone()},

        // The rock fails the level at once and stops the clock.
        {R"({"cmd":"set","path":"/FailPanel","active":false})", none},
        {put(220), none},
        {kFrame, none},
        {get("/FailPanel"), is_active(true)},
        {R"({"cmd":"time"})", [](const Json& a) { EXPECT_EQ(a.at("time_scale"), 0) << a.dump(); }},

        {R"({"cmd":"trace"})",
         [](const Json& a) {
             std::vector<std::string> sounds, logs;
             for (auto& e : a.at("events")) {
                 if (e.at("kind") == "sound") sounds.push_back(e.at("data").at("clip"));
                 if (e.at("kind") == "log") logs.push_back(e.at("data").at("line"));
                 EXPECT_NE(e.at("kind"), "aborted") << e.dump();
             }
             EXPECT_EQ(sounds, (std::vector<std::string>{"stopforstudent", "stopTolisten", "openBusDoor",
                                                         "openBusDoor", "doorSound", "otherdriver",
                                                         "doorSound", "openDoorTOgetoff"}));
             EXPECT_TRUE(logs.empty()) << logs.front();
         }},
    };

    std::string input;
    for (auto& s : steps)
        input += s.command + "\n";
    test::Run r = test::run_busgame("--no-ads drive", input);
    ASSERT_EQ(r.code, 0);
    std::istringstream out(r.out);
    std::string line;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(std::getline(out, line)) << "no answer to " << steps[i].command;
        Json answer = Json::parse(line);
        SCOPED_TRACE(steps[i].command);
        if (steps[i].check)
            steps[i].check(answer);
        else
            EXPECT_TRUE(answer.at("ok").get<bool>()) << line;
    }
}

} // namespace
