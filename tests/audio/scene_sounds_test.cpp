// The game's scenes as a player hears them: every committed clip is one a scene plays, every
// button of the menus clicks, the bus's engine waits for its key.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <set>

#include "game/level_index.h"
#include "platform/components/audio.h"
#include "platform/core/world.h"
#include "platform/services/standard_services.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

std::filesystem::path assets() {
    return std::filesystem::path(BUSGAME_SOURCE_DIR) / "assets";
}

std::unique_ptr<World> world() {
    WorldOptions o;
    o.quiet = true;
    o.assets_dir = assets();
    return std::make_unique<World>(o, standard_services());
}

void walk(Object& o, const std::function<void(Object&)>& f) {
    f(o);
    for (Object* c : o.children())
        walk(*c, f);
}

int sounds_of(World& w, const std::string& clip) {
    int n = 0;
    for (auto& e : w.trace().of_kind("sound"))
        n += e.data.find("clip")->as_string() == clip;
    return n;
}

TEST(SceneSounds, EveryCommittedClipIsOneAScenePlays) {
    std::set<std::string> named; // every text in the scene files: clip fields among them
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& j) {
        if (j.is_string()) named.insert(j.get<std::string>());
        for (auto& v : j)
            if (j.is_structured()) collect(v);
    };
    for (auto& e : std::filesystem::directory_iterator(assets() / "scenes"))
        if (e.path().extension() == ".json") collect(nlohmann::json::parse(std::ifstream(e.path())));
    for (auto& e : std::filesystem::directory_iterator(assets() / "audio"))
        EXPECT_TRUE(named.count(e.path().stem().string())) << e.path().filename() << " is never played";
}

TEST(SceneSounds, EveryButtonOfTheMenusClicks) {
    for (const char* scene : {"mainmenu", "MainMenu1", "VehicleSelectionN"}) {
        // Each button pressed on a freshly loaded screen, so no press sees another's effects.
        std::vector<std::string> buttons;
        {
            auto w = world();
            w->load_scene(scene);
            w->frame();
            ASSERT_NE(w->scene(), nullptr) << scene;
            for (Object* r : w->scene()->roots())
                walk(*r, [&](Object& o) {
                    if (o.get_component<Button>()) buttons.push_back(o.path());
                });
        }
        ASSERT_FALSE(buttons.empty()) << scene;
        int pressed = 0;
        for (auto& path : buttons) {
            game::CurrentLevel::LevelNo = 0;
            auto w = world();
            w->load_scene(scene);
            w->frame();
            Button* b = w->scene()->find(path)->get_component<Button>().get();
            if (!b->press()) continue; // hidden or locked: no press, no click
            ++pressed;
            EXPECT_EQ(sounds_of(*w, "button_click"), 1) << scene << " " << path;
        }
        EXPECT_GT(pressed, 0) << scene;
    }
}

// Level 1 heard through its opening: the narration plays; the engine is silent until its key,
// then heard; a failure plays its jingle.
TEST(SceneSounds, LevelOneNarratesItsOpeningTheEngineWaitsForItsKeyAFailureIsHeard) {
    game::CurrentLevel::LevelNo = 0;
    auto w = world();
    w->load_scene("scene_day");
    w->frames(60);
    EXPECT_EQ(sounds_of(*w, "story_level1"), 1);
    auto hums = [&] {
        int n = 0;
        for (auto& e : w->trace().of_kind("sound"))
            n += e.data.find("source")->as_string() == "/Bus/EngineSound";
        return n;
    };
    Object& gm = *w->scene()->find("/GameManager");
    Behaviour* manager = nullptr;
    for (auto& c : gm.components())
        if (c->type().name == "GameManager") manager = static_cast<Behaviour*>(c.get());
    ASSERT_NE(manager, nullptr);
    call_operation(*manager, "Skip_Cutscene_L1");
    w->frames(60);
    EXPECT_EQ(hums(), 0) << "the engine is off until its key";
    ASSERT_TRUE(w->scene()->find("/Canvas/engineStart")->get_component<Button>()->press());
    w->frames(10);
    EXPECT_EQ(hums(), 1) << "the key starts it";
    EXPECT_EQ(sounds_of(*w, "engine_start"), 1) << "with the starter";
    call_operation(*manager, "fail");
    w->frame();
    EXPECT_EQ(sounds_of(*w, "fail"), 1);
}

} // namespace
