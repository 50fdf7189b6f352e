// Recordings: a run written down replays to the same trace; an edited, truncated or foreign file
// is refused and a changed event is found at its frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/svg.h"
#include "game/menus/level_selection.h"
#include "platform/automation/recording.h"
#include "platform/core/behaviour.h"
#include "platform/input/input.h"
#include "platform/services/standard_services.h"
#include "platform/ui/ui.h"
#include "tests/platform/harness.h"

namespace test {

// Says in the trace what input it sees, so that a replay that feeds it differently differs.
class Echo : public engine::Behaviour {
public:
    void update() override {
        auto& in = world().system<engine::Input>();
        bool space = in.key("space");
        double v = in.axis("Vertical");
        if (space != space_ || v != vertical_)
            world().log().info("space " + std::to_string(space) + " vertical " + std::to_string(v));
        space_ = space;
        vertical_ = v;
    }
    void honk(int n) { world().log().info("honk " + std::to_string(n)); }
    void leave() { world().load_scene("yard"); }
    static void describe(engine::Schema<Echo>& s) {
        s.op("honk", &Echo::honk);
        s.op("leave", &Echo::leave);
    }

private:
    bool space_ = false;
    double vertical_ = 0;
};
ENGINE_REGISTER(Echo);

namespace {

engine::WorldOptions desk_options() {
    auto o = quiet_options();
    o.assets_dir = std::filesystem::path(BUSGAME_FIXTURES) / "replay";
    return o;
}

std::string read(const std::filesystem::path& f) {
    std::stringstream s;
    s << std::ifstream(f).rdbuf();
    return s.str();
}

// Replaces the last (check) line with one that fits the text before it.
void recheck(const std::filesystem::path& f, std::string text) {
    text.erase(text.rfind("{\"check\""));
    std::ofstream(f, std::ios::trunc)
        << text << "{\"check\":\"" << engine::hex(engine::recording_check(text)) << "\"}\n";
}

// Records a run at the desk: keys and an axis as the window feeds them in its input step, presses
// of both buttons as posted UI events, one press between frames, and a scene change.
std::filesystem::path record_desk(const std::string& name, std::uint64_t& digest) {
    auto file = write_temp(name, "");
    engine::World world(desk_options(), engine::standard_services());
    auto& in = world.system<engine::Input>();
    engine::Recorder rec(world, file,
                         engine::capture_start(world, engine::Value::object().set("command", "test")));
    world.load_scene("desk");
    world.frames(3);
    EXPECT_TRUE(world.scene()) << (world.last_load_errors().empty() ? "" : world.last_load_errors()[0]);
    if (!world.scene()) return file;
    auto honks = world.scene()->find("/Canvas")->children();
    for (int i = 0; i < 40; ++i) {
        in.set_key("space", i % 10 < 5);
        in.set_axis("Vertical", i < 20 ? 0.25 * (i % 4) : -1.0);
        if (i == 7) world.post([b = honks[1]->get_component<engine::Button>()] { b->press(); });
        if (i == 12) honks[0]->get_component<engine::Button>()->press();
        world.frame();
    }
    world.scene()->find("/Canvas/Leave")->get_component<engine::Button>()->press();
    world.frames(5);
    rec.finish();
    digest = rec.digest();
    return file;
}

// Posts a press of the first live button bound to an operation starting with `op`.
void press_bound(engine::World& world, const std::string& op) {
    std::vector<engine::Object*> todo(world.scene()->roots().begin(), world.scene()->roots().end());
    while (!todo.empty()) {
        engine::Object* o = todo.back();
        todo.pop_back();
        todo.insert(todo.end(), o->children().begin(), o->children().end());
        auto b = o->get_component<engine::Button>();
        if (!b || !b->live() || !b->interactable) continue;
        for (auto& binding : b->bindings)
            if (binding.op.rfind(op, 0) == 0) {
                world.post([b] { b->press(); });
                return;
            }
    }
}

// busgame with stdout and stderr together.
std::string run_both(const std::string& args) {
    std::string cmd = std::string(BUSGAME_EXE) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    return out;
}

struct Replayed {
    bool same;
    std::uint64_t digest;
    std::string difference;
};

Replayed replay(const std::filesystem::path& file) {
    auto rec = engine::read_recording(file);
    auto data = std::filesystem::path(write_temp("replay-data", "")).concat("-dir");
    auto o = engine::replay_world_options(rec, data);
    o.assets_dir = desk_options().assets_dir;
    engine::restore_statics(rec);
    engine::World world(o, engine::standard_services());
    engine::Replayer r(world, rec);
    bool same = true;
    while (same && !r.done()) {
        r.before_frame();
        world.frame();
        same = r.after_frame();
    }
    std::filesystem::remove_all(data);
    return {same, r.digest(), r.difference()};
}

TEST(Replay, ARecordedRunReplaysToTheSameDigest) {
    std::uint64_t digest = 0;
    auto file = record_desk("desk.rec", digest);
    auto r = replay(file);
    EXPECT_TRUE(r.same) << r.difference;
    EXPECT_EQ(r.digest, digest);
    EXPECT_EQ(engine::read_recording(file).digest, digest);
}

TEST(Replay, AChangedEventIsFoundAtItsFrame) {
    std::uint64_t digest = 0;
    auto file = record_desk("changed.rec", digest);
    std::string text = read(file);
    // The second Honk's press becomes the first's: same frame, another log line.
    auto at = text.find("\"press\":\"/Canvas/Honk2\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 23, "\"press\":\"/Canvas/Honk1\"");
    auto line_start = text.rfind('\n', at) + 1;
    std::string frame = text.substr(line_start + 5, text.find(',', line_start) - line_start - 5);
    recheck(file, text);
    auto r = replay(file);
    EXPECT_FALSE(r.same);
    EXPECT_NE(r.difference.find("frame " + frame + " "), std::string::npos) << r.difference;
    EXPECT_NE(r.difference.find("/Canvas/Honk1"), std::string::npos) << r.difference;
}

TEST(Replay, BadFilesAreRefusedSayingWhich) {
    std::uint64_t digest = 0;
    auto file = record_desk("bad.rec", digest);
    const std::string good = read(file);
    using K = engine::RecordingError::Kind;
    struct Case {
        const char* what;
        std::string text;
        K kind;
    };
    std::string edited = good;
    edited.replace(edited.find("\"Vertical\",\"value\":0.25"), 24, "\"Vertical\",\"value\":0.75");
    std::string other = good;
    other.replace(other.find("\"busgame_recording\":1"), 21, "\"busgame_recording\":7");
    const Case cases[] = {
        {"cut in a line", good.substr(0, good.size() / 2), K::Truncated},
        {"cut at a line", good.substr(0, good.rfind("{\"end\"")), K::Truncated},
        {"empty", "", K::Truncated},
        {"edited", edited, K::Edited},
        {"another version", other, K::Version},
    };
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::trunc) << c.text;
        try {
            engine::read_recording(file);
            ADD_FAILURE() << c.what << ": read";
        } catch (const engine::RecordingError& e) {
            EXPECT_EQ(e.kind, c.kind) << c.what << ": " << e.what();
        }
    }

    // From the command line: exit 2, one line, and the trace file asked for is left as it was.
    auto out = write_temp("kept.jsonl", "keep me\n");
    std::ofstream(file, std::ios::trunc) << other;
    auto run = run_busgame("replay " + file.string() + " --trace " + out.string());
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(read(out), "keep me\n");
}

// The game itself: level 1 from its opening, skipped, the engine started and the bus driven on
// the keys; the replay from the command line agrees and writes its trace.
TEST(Replay, ALevelOfTheGameReplaysFromTheCommandLine) {
    auto file = write_temp("level1.rec", "");
    game::LevelSelection::LevelNo = 0;
    std::uint64_t digest = 0;
    {
        auto o = quiet_options();
        o.assets_dir.clear();
        engine::World world(o, engine::standard_services());
        auto& in = world.system<engine::Input>();
        engine::Recorder rec(world, file, engine::capture_start(world));
        world.load_scene("scene_day");
        world.advance(2);
        for (double t = 0; t < 20; t += 0.5) {
            // Whatever skip or engine-start button shows is pressed, as the window would.
            press_bound(world, "Skip_Cutscene_");
            press_bound(world, "engine");
            in.set_axis("Vertical", t < 15 ? 1.0 : 0.0);
            in.set_key("space", t > 16);
            world.advance(0.5);
        }
        rec.finish();
        digest = rec.digest();
    }
    game::LevelSelection::LevelNo = 3; // a replay starts from the recorded statics
    auto trace = write_temp("level1.jsonl", "");
    auto run = run_busgame("replay " + file.string() + " --trace " + trace.string());
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find(engine::hex(digest)), std::string::npos) << run.out;
    EXPECT_NE(read(trace).find("\"scene_load\""), std::string::npos);
}

// Autoplay's recording: the hub's buttons, the autopilot pointed and held, the run watch.
TEST(Replay, AnAutoplayRunReplays) {
    auto rec = write_temp("autoplay.rec", "");
    auto data = write_temp("autoplay-data", "").concat("-dir");
    std::string out =
        run_both("--no-ads --data-dir " + data.string() + " autoplay --levels 1 --record " + rec.string());
    ASSERT_NE(out.find("1/1 levels completed"), std::string::npos) << out;
    EXPECT_NE(read(rec).find("\"set\""), std::string::npos) << "the autopilot's route is a recorded change";
    out = run_both("replay " + rec.string());
    EXPECT_NE(out.find("replay: match"), std::string::npos) << out;
}

// Copies of a template share their name: a recording names such an object by its place.
TEST(Replay, ObjectsOfOneNameAreNamedByTheirPlace) {
    engine::World world(quiet_options(), engine::standard_services());
    engine::Scene& scene = world.create_scene("copies");
    engine::Object& root = scene.create_object("Root");
    engine::Object& first = scene.create_object("Car", &root);
    engine::Object& second = scene.create_object("Car", &root);
    EXPECT_EQ(scene.reference(first), engine::Value("/Root/Car"));
    engine::Value ref = scene.reference(second);
    ASSERT_TRUE(ref.is_array()) << engine::to_json(ref);
    EXPECT_EQ(scene.refer(ref), &second);
    EXPECT_EQ(scene.refer(engine::parse_json("[0, 7]")), nullptr);
}

TEST(Map, ShowsTheLevelsZonesAndMarkersByName) {
    auto svg = write_temp("level3.svg", "");
    run_both("map --level 3 -o " + svg.string());
    std::string text = read(svg);
    for (const char* label :
         {">stopvoice ", ">StartAI ", ">StopAI ", ">strtpos[2]<", ">dummy_pos[2]<", "autopilot route"})
        EXPECT_NE(text.find(label), std::string::npos) << label;
    // Another level's markers stay off this level's map.
    EXPECT_EQ(text.find(">strtpos[0]<"), std::string::npos);
}

// The baseline of a label's <text>, as written.
std::string label_y(const std::string& svg, const std::string& text) {
    auto end = svg.find(">" + text + "</text>");
    auto start = svg.rfind("<text ", end);
    auto y = svg.find(" y=\"", start) + 4;
    return end == std::string::npos ? "" : svg.substr(y, svg.find('"', y) - y);
}

TEST(Map, LabelsThatWouldOverlapTakeLinesOfTheirOwn) {
    app::Svg svg;
    svg.circle({0, 0}, 200, "none", "", 0, ""); // the drawing's extent: a font size of about 3.6
    svg.label({0, 0}, "first", "#000", 1, "");
    svg.label({2, 0}, "second", "#000", 1, "");
    svg.label({0, 0}, "third", "#000", 1, "");
    svg.label({150, 0}, "apart", "#000", 1, "");
    std::string out = svg.render_map();
    std::string first = label_y(out, "first"), second = label_y(out, "second"), third = label_y(out, "third");
    EXPECT_EQ(first, "0.00");
    EXPECT_NE(second, first);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(label_y(out, "apart"), "0.00") << "room on its own line";
    int leaders = 0;
    for (auto at = out.find("<polyline"); at != std::string::npos; at = out.find("<polyline", at + 1))
        ++leaders;
    EXPECT_EQ(leaders, 2) << "a line back to its point for each label that moved";
}

TEST(Timeline, DrawsWhatItKnowsAndListsWhatItSkipped) {
    auto svg = write_temp("timeline.svg", "");
    std::string out =
        run_both("timeline " + (std::filesystem::path(BUSGAME_FIXTURES) / "replay" / "trace.jsonl").string() +
                 " -o " + svg.string());
    std::string text = read(svg);
    for (const char* mark :
         {"Level 3", "4.125 s: entered Pick &quot;Stop1&quot;", "5.000 s: voice_stop_here",
          "driving controls hidden: 1.000 s to 2.500 s", "story scene 2: 1.000 s to 2.250 s",
          "2.250 s: pressed /Canvas/Skip_L3", "time scale 0 (to the end of the run): 6.000 s to 7.000 s",
          "6.000 s: saved TotalCash = 250", "3.000 s: 28.8 km/h"})
        EXPECT_NE(text.find(mark), std::string::npos) << mark;
    EXPECT_NE(out.find("2 events of unknown kind \"teleport\""), std::string::npos) << out;
    EXPECT_NE(out.find("1 lines that are not trace events"), std::string::npos) << out;
}

} // namespace
} // namespace test
