// The game's own player on a one-level fixture game: it gets from the start-up screen through the
// hub's buttons to a completed level, and a player's obstacles are its obstacles.
#include "game/autoplay/autoplay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/services/standard_services.h"
#include "tests/platform/harness.h"

namespace fs = std::filesystem;
using game::LevelResult;

namespace {

fs::path fixture() {
    return fs::path(BUSGAME_FIXTURES) / "autoplay";
}

struct Played {
    game::AutoplayReport report;
    std::string log;
};

Played play(const fs::path& assets, double level_limit = 600) {
    engine::WorldOptions o = test::quiet_options();
    o.assets_dir = assets;
    engine::World world(o, engine::standard_services());
    std::ostringstream log;
    auto report = game::autoplay(world, {.levels = {1}, .level_limit = level_limit}, log, nullptr);
    return {report, log.str()};
}

TEST(Autoplay, PlaysTheFixtureLevelThroughItsButtons) {
    Played p = play(fixture());
    ASSERT_EQ(p.report.levels.size(), 1u);
    const LevelResult& r = p.report.levels[0];
    EXPECT_EQ(r.outcome, LevelResult::Outcome::Completed) << r.result() << "\n" << p.log;
    EXPECT_EQ(r.result(), "completed");
    EXPECT_TRUE(p.report.stopped.empty()) << p.report.stopped;
    EXPECT_EQ(p.report.hub, "hub after the run: level buttons unlocked: 1-2; locked: none");
    EXPECT_NE(p.log.find("hub "), std::string::npos) << p.log;
    EXPECT_NE(p.log.find("engine start"), std::string::npos) << p.log;
}

// A see-through panel over the whole screen, on the engine-start button's own layer and after it
// in the tree, stops a player's finger: autoplay cannot start the engine and the level times out.
TEST(Autoplay, APanelOverTheEngineStartStopsItAsItStopsAPlayer) {
    auto dir = test::write_temp("autoplay-covered/scenes/build.json", "").parent_path().parent_path();
    fs::create_directories(dir / "scenes");
    for (auto& e : fs::directory_iterator(fixture() / "scenes"))
        fs::copy_file(e.path(), dir / "scenes" / e.path().filename(), fs::copy_options::overwrite_existing);
    auto file = dir / "scenes" / "scene_day.json";
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(file));
    for (auto& o : scene["objects"])
        if (o["name"] == "Canvas") {
            auto& children = o["children"];
            auto engine = std::find_if(children.begin(), children.end(),
                                       [](auto& c) { return c["name"] == "EngineStart"; });
            ASSERT_NE(engine, children.end());
            children.insert(engine + 1, nlohmann::json::parse(R"({"name": "Curtain", "components": [
                {"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "size": [1280, 720], "alpha": 0.5,
                 "layer": 10}]})"));
        }
    std::ofstream(file) << scene.dump();

    Played p = play(dir, 20);
    const LevelResult& r = p.report.levels.at(0);
    EXPECT_EQ(r.outcome, LevelResult::Outcome::TimedOut) << r.result() << "\n" << p.log;
    // The engine-start button shows but is out of reach: the bus never gets its controls.
    EXPECT_EQ(r.result(), "timed out after 20 s at: controls hidden");
    EXPECT_EQ(p.log.find("driving"), std::string::npos) << p.log;
}

} // namespace
