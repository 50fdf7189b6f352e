// The busgame executable as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/platform/harness.h"

namespace {

using test::Run;

Run run(const std::string& args, const std::string& input = "") {
    return test::run_busgame(args, input);
}

// The "real_time" of the trace event that starts at `at`, to one decimal.
std::string test_real_time(const std::string& out, std::size_t at) {
    // Takes the first such field after the given position, so the caller passes the start of the
    // event it means. The 12 is the length of the quoted name with its colon. Rounding to one
    // decimal absorbs the small error of adding up frame times: 2.9999 reads "3.0". Without the
    // field the result is empty.
    auto rt = out.find("\"real_time\":", at);
    if (rt == std::string::npos) return "";
    double v = std::stod(out.substr(rt + 12));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string fixture(const std::string& name) {
    return (std::filesystem::path(BUSGAME_FIXTURES) / name).string();
}

TEST(Cli, HelpListsEverySubcommand) {
    auto r = run("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* sub : {"drive", "validate", "prefs", "play"})
        EXPECT_NE(r.out.find(sub), std::string::npos) << sub;
}

TEST(Cli, ValidateReportsEveryProblemAndFails) {
    // busgame reads the variable from the environment it inherits, so it must be set before each
    // run; the final 1 lets the second call replace the first value.
    setenv("BUSGAME_ASSETS", fixture("broken").c_str(), 1);
    auto bad = run("validate");
    setenv("BUSGAME_ASSETS", fixture("validate/clean").c_str(), 1);
    auto good = run("validate");
    unsetenv("BUSGAME_ASSETS");
    EXPECT_EQ(bad.code, 1);
    // A scene without problems is still reported as ok when others fail. The next three checks are
    // the three problems that the closing line counts.
    EXPECT_NE(bad.out.find("ok      good"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("unknown component type \"Lite\""), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("expected a number, got string"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("gone.json: cannot be read"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("validate: 3 scenes, 3 problems in "), std::string::npos) << bad.out;
    EXPECT_EQ(good.code, 0) << good.out;
}

TEST(Cli, DriveAnswersEveryLineAndSurvivesBadOnes) {
    setenv("BUSGAME_ASSETS", fixture("assets").c_str(), 1);
    // Nine lines go in. The malformed line and the unknown command each get an error as their
    // answer and the session goes on; the last line follows quit and must get none, which leaves
    // eight answers.
    auto r = run("drive", R"({"cmd":"load","scene":"first"}
not json
{"cmd":"nope"}
{"cmd":"get","path":"/Door"}
{"cmd":"set","path":"/Panel","active":true}
{"cmd":"advance","seconds":1}
{"cmd":"trace"}
{"cmd":"quit"}
{"cmd":"time"}
)");
    // Unset before the first assertion, because a failed ASSERT returns at once and would leave
    // the variable set for later tests.
    unsetenv("BUSGAME_ASSETS");
    EXPECT_EQ(r.code, 0);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < r.out.size()) {
        auto nl = r.out.find('\n', at);
        lines.push_back(r.out.substr(at, nl - at));
        at = nl + 1;
    }
    ASSERT_EQ(lines.size(), 8u) << r.out; // nothing after quit
    EXPECT_EQ(lines[0].rfind("{\"ok\":true", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("{\"ok\":false,\"error\":\"not JSON", 0), 0u) << lines[1];
    EXPECT_NE(lines[2].find("unknown command"), std::string::npos);
    EXPECT_NE(lines[3].find("\"tag\":\"Door\""), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("\"active_in_hierarchy\":true"), std::string::npos) << lines[4];
    // One second at 60 frames a second is 60 frames, on top of the one already counted.
    EXPECT_NE(lines[5].find("\"frame\":61"), std::string::npos) << lines[5];
    EXPECT_NE(lines[6].find("\"kind\":\"scene_load\""), std::string::npos) << lines[6];
}

} // namespace

namespace {

// The engine's timing as a tester checks it through the driver: waits in game and real time under
// a time scale of 0, a missing reference ending a sequence, a named sequence stopped by name, and a
// background load held back.
TEST(Cli, DriveSessionShowsTheEnginesTiming) {
    setenv("BUSGAME_ASSETS", fixture("assets").c_str(), 1);
    // The session has two halves. First the timer runs across a stretch where the time scale is 0,
    // and the lamp is read. Then a second run is stopped by name and the lamp is read again,
    // before a held scene load is looked at both while held and once allowed.
    auto r = run("drive", R"({"cmd":"load","scene":"probe"}
{"cmd":"call","path":"/Timer","type":"Probe","op":"run"}
{"cmd":"call","path":"/Broken","type":"Probe","op":"run"}
{"cmd":"advance","seconds":0.5}
{"cmd":"set_time_scale","scale":0}
{"cmd":"advance","seconds":2}
{"cmd":"set_time_scale","scale":1}
{"cmd":"advance","seconds":1.5}
{"cmd":"get","path":"/Lamp"}
{"cmd":"call","path":"/Timer","type":"Probe","op":"run"}
{"cmd":"stop","path":"/Timer","type":"Probe","name":"run"}
{"cmd":"advance","seconds":2}
{"cmd":"get","path":"/Lamp"}
{"cmd":"call","path":"/Timer","type":"Probe","op":"load_held","arg":"second"}
{"cmd":"advance","seconds":0.2}
{"cmd":"time"}
{"cmd":"trace"}
{"cmd":"call","path":"/Timer","type":"Probe","op":"allow"}
{"cmd":"advance","frames":1}
{"cmd":"time"}
)");
    unsetenv("BUSGAME_ASSETS");
    ASSERT_EQ(r.code, 0);
    auto has = [&](const std::string& s) { return r.out.find(s) != std::string::npos; };
    auto lamp = r.out.find("\"path\":\"/Lamp\"");
    ASSERT_NE(lamp, std::string::npos);
    // The answers come in the order of the commands, so the first match is the lamp after the full
    // run and the second is the lamp after the stopped one.
    auto second_lamp = r.out.find("\"path\":\"/Lamp\"", lamp + 1);
    ASSERT_NE(second_lamp, std::string::npos);
    // 14 is the length of the expected text. Had the lamp been on, the slice would begin with
    // "active":true and differ.
    EXPECT_EQ(r.out.substr(r.out.find("\"active\":", lamp), 14), "\"active\":false")
        << "the run toggled the lamp off";
    EXPECT_EQ(r.out.substr(r.out.find("\"active\":", second_lamp), 14), "\"active\":false")
        << "the second run was stopped by name before it toggled the lamp back";
    EXPECT_TRUE(has("\"where\":\"sequence run\"")) << "the broken probe's run ended at its missing target";
    // The game-time wait of 1 s stood still for the 2 s of time scale 0: "game" at 1.0 game seconds, 3.0
    // real.
    auto at = r.out.find("\"object\":\"/Timer\",\"step\":\"game\"");
    ASSERT_NE(at, std::string::npos);
    // The wait had 0.5 s of game time behind it at the stop, stood still for 2 s, and needed
    // another 0.5 s: 0.5 + 2 + 0.5 = 3.0.
    EXPECT_EQ(test_real_time(r.out, at), "3.0") << r.out.substr(at, 120);
    // The closing brace and newline tie the match to the end of an answer, so a scene name in the
    // middle of a line does not count.
    EXPECT_TRUE(has("\"scene\":\"probe\"}\n")) << "still on probe while the load is held";
    EXPECT_TRUE(has("\"scene\":\"second\"}")) << "activated once allowed";
}

// Numbers that are not numbers: CLI11's own range checks let "nan" through, which turned off the
// level limit and the run's hang guard, or silently became 60 frames a second.
TEST(Cli, OptionsRefuseNumbersThatAreNotFinite) {
    const std::pair<const char*, const char*> cases[] = {
        {"--fps nan autoplay", "--fps"},
        {"--fps inf drive", "--fps"},
        {"autoplay --level-time-limit nan", "--level-time-limit"},
        {"autoplay --level-time-limit inf", "--level-time-limit"},
        {"autoplay --level-time-limit -1", "--level-time-limit"},
        {"play --render-scale nan", "--render-scale"},
        {"play --screenshot-at nan shot.png", "--screenshot-at"},
    };
    // -1 is finite but refused as well, since a time limit cannot be negative. Each case must exit
    // with 2 and name the option at fault.
    for (auto& [args, option] : cases) {
        auto r = test::run_shell(std::string(BUSGAME_EXE) + " " + args + " 2>&1 < /dev/null");
        EXPECT_EQ(r.code, 2) << args << ": " << r.out;
        EXPECT_NE(r.out.find(option), std::string::npos) << args << ": " << r.out;
        // Errors are folded into the output here, so a single newline means one line of
        // explanation and no usage text after it.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
    }
}

} // namespace
