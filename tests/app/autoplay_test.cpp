// busgame autoplay as a tester runs it: from the start-up screen through the hub to the levels,
// on a one-level fixture (whole, and with its goal removed) and on the game's own scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/platform/harness.h"

namespace {

namespace fs = std::filesystem;

struct Run {
    int code;
    std::string out; // stdout and stderr together
    // A final newline adds no empty line: "a\nb\n" gives two lines, and empty output gives none.
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::stringstream in(out);
        for (std::string l; std::getline(in, l);)
            v.push_back(l);
        return v;
    }
    bool has(const std::string& text) const { return out.find(text) != std::string::npos; }
};

// Returns a path with nothing at it; only its parent folder is made, so the caller can put a file
// or a folder there. The process id keeps test processes running side by side apart, and asking
// for the same name again wipes what an earlier test in this process left.
fs::path temp(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("busgame-autoplay-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir.parent_path());
    return dir;
}

// busgame with these arguments, on the assets folder given (empty: the game's own).
Run busgame(const std::string& args, const fs::path& assets = {}) {
    // The variable is set for this one command only. Errors are folded into the output so that
    // tests can check them, and the empty input keeps the program from waiting on a terminal.
    auto r = test::run_shell((assets.empty() ? std::string() : "BUSGAME_ASSETS=" + assets.string() + " ") +
                             BUSGAME_EXE + " " + args + " 2>&1 </dev/null");
    return {r.code, r.out};
}

fs::path fixture() {
    return fs::path(BUSGAME_FIXTURES) / "autoplay";
}

// Asks a second busgame process, so the value checked is one that outlived the run that saved it.
// Only the first line is returned, without its newline.
std::string pref(const fs::path& data, const std::string& key) {
    auto r = busgame("--data-dir " + data.string() + " prefs get " + key);
    return r.out.substr(0, r.out.find('\n'));
}

// Each line must be a JSON document of its own; a malformed one throws and fails the test, while a
// file that cannot be opened gives an empty list.
std::vector<nlohmann::json> read_trace(const fs::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);)
        events.push_back(nlohmann::json::parse(l));
    return events;
}

int missing_reference_aborts(const std::vector<nlohmann::json>& trace) {
    int n = 0;
    // An aborted event without the missing_reference field counts as one that aborted for another
    // reason.
    for (auto& e : trace)
        if (e["kind"] == "aborted" && e["data"].value("missing_reference", false)) ++n;
    return n;
}

// The summary line's completed and chosen counts; false unless the whole line has its form
// ("autoplay: 10/10 levels completed, 1843.2 s game time in 1.1 s (1675x real time), peak 38 MB").
// (Plain scanning: std::regex trips a false warning of GCC 12 under the sanitizers.)
bool summary(const std::string& line, int& completed, int& chosen) {
    double game = 0, real = 0;
    int speed = 0, peak = 0, end = 0;
    // The six conversions alone do not prove that the closing " MB" was there, because %n is not
    // counted in the result. It stores how many characters were read, and end stays 0 if the match
    // stops before it.
    if (std::sscanf(
            line.c_str(),
            "autoplay: %d/%d levels completed, %lf s game time in %lf s (%dx real time), peak %d MB%n",
            &completed, &chosen, &game, &real, &speed, &peak, &end) != 6)
        return false;
    // Text after "MB" makes the line longer than end, so it is refused as well.
    return end == static_cast<int>(line.size());
}

// Whether a table row reads: level, result, game time, stops, voice lines, missing refs, real time.
bool has_row(const std::string& out, const std::vector<std::string>& want) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> got;
        for (std::string w; words >> w;)
            got.push_back(w);
        // The row must have exactly as many words as wanted. A unit is a word of its own, so a
        // time such as "12.3 s" is matched by "*" followed by "s".
        if (got.size() != want.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < want.size() && same; ++i)
            same = want[i] == "*" || want[i] == got[i];
        if (same) return true;
    }
    return false;
}

TEST(Autoplay, RefusesBadInputWithOneLineAndExitTwo) {
    fs::path file = temp("not-a-folder");
    // A plain file, to be passed where a data folder is expected.
    std::ofstream(file) << "x";
    fs::path data = temp("data");
    // Each case pairs the arguments with a part of the message they must produce. Levels 0 and 11
    // lie just outside the game's ten, and the trace path fails because its parent folders do not
    // exist.
    const std::pair<std::string, std::string> cases[] = {
        {"--levels 0", "there is no level 0"},
        {"--levels 11", "there is no level 11"},
        {"--levels 3-1", "\"3-1\" runs backwards"},
        {"--levels x", "\"x\" is not a level number"},
        {"--levels 2,", "no level chosen"},
        {"--data-dir " + file.string(), "is not a folder"},
        {"--trace " + (data / "no" / "such" / "dir" / "t.jsonl").string(), "cannot be written"},
    };
    for (auto& [args, says] : cases) {
        // The case that tests --data-dir brings its own, so the usual one is left out there.
        std::string dir = args.rfind("--data-dir", 0) == 0 ? "" : "--data-dir " + data.string() + " ";
        auto r = busgame("autoplay " + dir + args, fixture());
        EXPECT_EQ(r.code, 2) << args << "\n" << r.out;
        // Stops here if there is no line at all, because the next check reads the first one.
        ASSERT_EQ(r.lines().size(), 1u) << args << "\n" << r.out;
        EXPECT_EQ(r.lines()[0].rfind("busgame autoplay: ", 0), 0u) << r.out;
        EXPECT_TRUE(r.has(says)) << args << "\n" << r.out;
    }
}

TEST(Autoplay, PlaysTheFixtureLevelFromTheStartUpScreenThroughTheButtons) {
    fs::path data = temp("data"), trace = temp("trace.jsonl");
    auto r =
        busgame("autoplay --levels 1 --data-dir " + data.string() + " --trace " + trace.string(), fixture());
    ASSERT_EQ(r.code, 0) << r.out;
    auto lines = r.lines();
    int completed = 0, chosen = 0;
    ASSERT_TRUE(summary(lines.back(), completed, chosen)) << lines.back();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(chosen, 1);
    // The steps a watcher sees, in order, and the table's row.
    std::size_t at = 0;
    // Each search starts where the previous step was found, so the texts must appear in this order
    // and not merely somewhere in the output.
    for (const char* step :
         {"opening", "engine start", "driving", "at the goal Complete \"Goal\"", "loading overlay",
          "complete panel", "hub after the run: level buttons unlocked: 1-2; locked: none"}) {
        at = r.out.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << r.out;
    }
    // After level, result and game time come 0/0 stops, 0 voice lines and 0 missing references,
    // then the real time.
    EXPECT_TRUE(has_row(r.out, {"1", "completed", "*", "s", "0/0", "0", "0", "*", "s"})) << r.out;
    // The saved keys count from zero: Level0 belongs to level 1.
    EXPECT_EQ(pref(data, "Level0"), "1");

    // The presses went through the buttons, in a player's order; nothing was moved by hand.
    auto events = read_trace(trace);
    std::vector<std::string> pressed;
    for (auto& e : events)
        if (e["kind"] == "press") pressed.push_back(e["data"]["button"]);
    // The whole list is compared, so an extra press fails the test as surely as a missing one.
    EXPECT_EQ(pressed, (std::vector<std::string>{"/Canvas/MainPanel/Play", "/Canvas/ModePanel/Career",
                                                 "/Canvas/LevelPanel/Level1", "/Canvas/Skip",
                                                 "/Canvas/EngineStart", "/Canvas/Complete/Home"}));
    EXPECT_EQ(missing_reference_aborts(events), 0);
    std::vector<std::string> scenes;
    for (auto& e : events)
        if (e["kind"] == "scene_load") scenes.push_back(e["data"]["scene"]);
    // The menu loads twice, before the level and again after Home is pressed.
    EXPECT_EQ(scenes, (std::vector<std::string>{"startup", "mainmenu", "scene_day", "mainmenu"}));
}

TEST(Autoplay, ALevelWithoutItsGoalTimesOutAtItsStepAndFails) {
    // The fixture again, its goal zone taken out.
    fs::path assets = temp("broken");
    fs::create_directories(assets / "scenes");
    for (auto& f : fs::directory_iterator(fixture() / "scenes"))
        fs::copy_file(f.path(), assets / "scenes" / f.path().filename());
    nlohmann::json day = nlohmann::json::parse(std::ifstream(assets / "scenes" / "scene_day.json"));
    for (auto& o : day["objects"])
        if (o["name"] == "Level1") {
            auto& kids = o["children"];
            auto before = kids.size();
            // remove_if only moves the children to keep to the front; erase then shortens the
            // array. o is a reference, so day itself changes.
            kids.erase(std::remove_if(kids.begin(), kids.end(), [](auto& c) { return c["name"] == "Goal"; }),
                       kids.end());
            // Exactly one child must have gone. If the fixture renamed its goal, the level would
            // stay whole and the rest of this test would say nothing about a missing goal.
            ASSERT_EQ(kids.size(), before - 1);
        }
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before busgame starts.
    std::ofstream(assets / "scenes" / "scene_day.json") << day.dump();

    fs::path data = temp("data");
    auto r = busgame("autoplay --data-dir " + data.string() + " --levels 1 --level-time-limit 90", assets);
    EXPECT_EQ(r.code, 1) << r.out;
    // The route was driven to its last waypoint, so the message blames the missing goal and not a
    // bus stuck on the way.
    const std::string step = "timed out after 90 s at: route ended at waypoint 5/5 after stopvoice \"Voice\"";
    EXPECT_TRUE(r.has("level 1: " + step)) << r.out;
    EXPECT_TRUE(r.has("autoplay: level 1 did not complete: " + step)) << r.out;
    // Starts at -1 so that the 0 expected below can only have come from the summary line.
    int completed = -1, chosen = 0;
    ASSERT_TRUE(summary(r.lines().back(), completed, chosen)) << r.out;
    EXPECT_EQ(completed, 0);
    // A level that timed out must not be saved as completed.
    EXPECT_EQ(pref(data, "Level0"), "0");
    // It left through the pause panel and ended at the hub.
    EXPECT_TRUE(r.has("hub after the run: level buttons unlocked: 1; locked: 2")) << r.out;
}

TEST(Autoplay, ALockedLevelIsReportedAndTheRunGoesOn) {
    fs::path data = temp("data");
    // The data folder is new, so level 1 has not been completed and level 2 is still locked.
    auto r = busgame("autoplay --data-dir " + data.string() + " --levels 2", fixture());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(r.has("autoplay: level 2 did not complete: failed: its button on the hub is locked"))
        << r.out;
}

TEST(Autoplay, DamagedSavesAreSetAsideAndTheRunStartsFromEmpty) {
    fs::path data = temp("data");
    // temp leaves the folder itself unmade, and the stream below would not create it.
    fs::create_directories(data);
    std::ofstream(data / "prefs.db") << "not a database, just bytes that were once the saves";
    auto r = busgame("autoplay --data-dir " + data.string() + " --levels 1", fixture());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.has("the saved progress was damaged; it was set aside as ")) << r.out;
    // The result was stored after the damaged file was moved away, so the run had a working store
    // again.
    EXPECT_EQ(pref(data, "Level0"), "1");
}

// The game's own scenes, all ten levels in one run from the start-up screen.
TEST(Autoplay, AllTenLevelsOfTheGameFromTheStartUpScreen) {
    std::ifstream build(fs::path(BUSGAME_SOURCE_DIR) / "assets" / "scenes" / "build.json");
    std::stringstream list;
    list << build.rdbuf();
    // A build.json that cannot be read leaves the text empty, so that case skips the test too.
    if (list.str().find("\"scene_day\"") == std::string::npos)
        GTEST_SKIP() << "the game has no scene_day yet";

    fs::path data = temp("data"), trace = temp("trace.jsonl");
    // With no assets folder given, the game's own is used, and with no --levels the run is
    // expected to take all ten.
    auto r = busgame("autoplay --data-dir " + data.string() + " --trace " + trace.string());
    EXPECT_EQ(r.code, 0) << r.out;
    int completed = 0, chosen = 0;
    ASSERT_TRUE(summary(r.lines().back(), completed, chosen)) << r.out;
    EXPECT_EQ(completed, 10) << r.out;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pref(data, "Level" + std::to_string(i)), "1") << "Level" << i;
    // Each level paid its cash once: 250 for the first, 100 more for each one after.
    EXPECT_EQ(pref(data, "TotalCash"), "7000");
    EXPECT_TRUE(r.has("hub after the run: level buttons unlocked: 1-10; locked: none")) << r.out;
    auto events = read_trace(trace);
    EXPECT_EQ(missing_reference_aborts(events), 0);
    // The count above says only how many there were; this prints each one, and ADD_FAILURE lets
    // the loop go on to the next.
    for (auto& e : events)
        if (e["kind"] == "aborted" && e["data"].value("missing_reference", false)) ADD_FAILURE() << e.dump();
}

} // namespace
