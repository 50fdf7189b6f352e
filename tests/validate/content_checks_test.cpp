// What `busgame validate` finds in scenes that load but would not play, each with its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/validate.h"
#include "platform/services/standard_services.h"
#include "tests/platform/harness.h"

namespace {

namespace fs = std::filesystem;

// BUSGAME_FIXTURES is a macro set by the build, so the tests do not depend on the working
// directory.
fs::path fixtures() {
    return fs::path(BUSGAME_FIXTURES) / "validate";
}

// Every fault fixture is checked against the clean assets folder, so a clip counts as missing only
// if that folder lacks it.
engine::WorldOptions options() {
    engine::WorldOptions o;
    o.quiet = true;
    o.assets_dir = fixtures() / "clean"; // its audio/ holds "click"
    return o;
}

// Every line the checks give for a fault fixture (the loader must accept it).
std::vector<std::string> check(const std::string& name) {
    // A new world for each fixture, so nothing loaded for one case can affect the next.
    engine::World world(options(), engine::standard_services());
    std::vector<std::string> errors;
    fs::path file = fixtures() / "faults" / name;
    auto scene = engine::SceneLoader(world).load(file, name, 0, errors);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. The null test
    // below then keeps a refused scene out of check_content, and the case goes on with no lines.
    EXPECT_TRUE(scene) << (errors.empty() ? "" : errors.front());
    std::vector<std::string> lines;
    if (scene)
        for (auto& p : engine::check_content(world, *scene))
            lines.push_back(p.text(name));
    return lines;
}

// One fixture with what its report must and must not say. Places are JSON pointers and count from
// 0, so /objects/1 is the second object in the file. Expected text is matched as it stands, so a
// change of wording in the checks has to be made here too.
struct FaultCase {
    std::string fixture;
    std::vector<std::string> found;     // each the start of one line: file, place, what
    std::vector<std::string> absent;    // nowhere in the lines
    std::vector<std::string> once = {}; // in exactly one line, however many rules need it
};

// Adds no state; it exists so that the cases can be passed in as parameters.
class Faults : public ::testing::TestWithParam<FaultCase> {};

// Compares the report with the three lists in turn. Lines that none of the lists mention are
// allowed, so a case need not spell out the full report of its fixture.
TEST_P(Faults, AreReportedWithTheirPlace) {
    const FaultCase& c = GetParam();
    auto lines = check(c.fixture);
    // All lines joined, both for searching the `absent` texts and for showing the whole report
    // when a check fails.
    std::string all;
    for (auto& l : lines)
        all += l + "\n";
    // rfind(f, 0) looks only at position 0, which makes it a "starts with" test. A warning must
    // therefore be listed with its "warning: " prefix, and a problem listed without it fails if it
    // turns into a warning.
    for (auto& f : c.found) {
        bool hit = false;
        for (auto& l : lines)
            hit = hit || l.rfind(f, 0) == 0;
        EXPECT_TRUE(hit) << "missing: " << f << "\nin:\n" << all;
    }
    // Searched anywhere in the report, so a short piece such as "passenger/0" is enough to forbid
    // every line about that entry.
    for (auto& a : c.absent)
        EXPECT_EQ(all.find(a), std::string::npos) << a << "\nin:\n" << all;
    // Counts lines, not occurrences: a text standing twice in one line still counts as one, while
    // the same finding reported by two rules counts as two and fails.
    for (auto& o : c.once)
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](auto& l) { return l.find(o) != std::string::npos; }),
                  1)
            << o << "\nin:\n"
            << all;
}

// Each entry gives the fixture, the line starts to find, the texts that must stay away, and
// sometimes the texts allowed once. Entry numbers count from 0 but levels from 1: strtpos entry 0
// is the start of level 1, and Levels entry 1 is level 2. The texts to stay away name the sound
// parts of the same fixture, so a rule that reports too much fails as surely as one that reports
// too little.
const FaultCase kFaults[] = {
    {"tags.json",
     {"tags.json: /objects/0/tag: object \"/Stop\": no behaviour compares the tag \"pick\" (did you mean "
      "\"Pick\"?)",
      "tags.json: /objects/1/tag: object \"/Sign\": no behaviour compares the tag \"Decoration\""},
     {}},
    {"zones.json",
     {"zones.json: /objects/0: object \"/Stop\", tagged \"Pick\", has no BoxCollider",
      "zones.json: /objects/0: object \"/Stop\", tagged \"Pick\", needs at least 1 child object, has 0",
      "zones.json: /objects/1: object \"/Lake\", tagged \"Water\", has no BoxCollider"},
     {"/objects/1/children"}},
    {"buttons.json",
     {"buttons.json: /objects/1/children/0/components/1: object \"/Panel/Retry\", Button: no binding"},
     {"/Panel/Back", "/Panel/Badge"}},
    {"assets.json",
     {"assets.json: /objects/0/components/0/clip: object \"/Horn\", AudioSource, field \"clip\": clip "
      "\"horn3\" has no "
      "file audio/horn3.ogg",
      "warning: assets.json: /sky: the sky: material \"dusk\" is in neither",
      "warning: assets.json: /objects/2/components/1/materials/1: object \"/Wall\", Renderer, field "
      "\"materials\": "
      "material \"glas\""},
     {"\"click\"", "brick_red"}},
    {"controller.json",
     {// a start marker with a child, a stop marker with a component
      "controller.json: /objects/5/components/0/strtpos/0: object \"/GameManager\", GameManager, field "
      "\"strtpos\", "
      "entry 0, \"/Markers/Start\", should be a bare marker but has child \"Arrow\": the start of level 1",
      "controller.json: /objects/5/components/0/dummy_pos/3: object \"/GameManager\", GameManager, field "
      "\"dummy_pos\", entry 3, \"/Markers/Stop2\", should be a bare marker but carries BoxCollider: "
      "Pick_L3_2nd",
      // too short, and a null entry that a script uses
      "controller.json: /objects/5/components/0/strtpos: object \"/GameManager\", GameManager, field "
      "\"strtpos\" has "
      "no entry 1 (it has 1): the start of level 2",
      "controller.json: /objects/5/components/0/passenger/5: object \"/GameManager\", GameManager, field "
      "\"passenger\", entry 5 is not set: Pick_L3_2nd (level 3)",
      // a boarding group with no camera of its own (it still plays), a waiting group with no riders
      "warning: controller.json: /objects/5/components/0/passenger/6: object \"/GameManager\", GameManager, "
      "field "
      "\"passenger\", entry 6, \"/Waiting\", has no Camera on itself or below: Pick_L3_2nd (level 3)",
      "controller.json: /objects/5/components/0/passenger/4: object \"/GameManager\", GameManager, field "
      "\"passenger\", entry 4, \"/Waiting\", needs at least 1 child object, has 0: Pick_L3 (level 3)",
      // a single reference a script follows
      "controller.json: /objects/5/components/0/black_panel: object \"/GameManager\", GameManager, field "
      "\"black_panel\" is not set",
      // the autopilot's route under each level root
      "controller.json: /objects/5/components/0/Levels/0: object \"/GameManager\", GameManager, field "
      "\"Levels\", "
      "entry 0, \"/Level1\", has no child \"Route\": the autopilot drives level 1",
      "controller.json: /objects/5/components/0/Levels/1: object \"/GameManager\", GameManager, field "
      "\"Levels\", "
      "entry 1, \"/Level2\", its child \"Route\" needs at least 2 children, has 1: the autopilot drives "
      "level 2",
      // the headlamps: two children with the lights
      "controller.json: /objects/5/components/0/hedlightsObjects: object \"/GameManager\", GameManager, "
      "field "
      "\"hedlightsObjects\", \"/Waiting\", needs at least 2 child objects, has 0: the lights button",
      "controller.json: /objects/5/components/0/hedlightsObjects: object \"/GameManager\", GameManager, "
      "field "
      "\"hedlightsObjects\", \"/Waiting\", has no Light on itself or below: the lights button"},
     // what is right stays quiet: the boarding group, the bare stop marker, unused entries
     {"passenger/3:", "dummy_pos/2:", "passenger/0", "dummy_pos/0", "loading_p"},
     // needed by resume and by fail, said once
     {"Pannels/0:"}},
    {"reveal.json",
     {"reveal.json: /objects/2/components/1/str: object \"/Bad\", Checkpoint, field \"str\", "
      "\"/Bad/Mark/Cues\", lies "
      "inside \"/Bad\", which goes before it: the bus passing shows it",
      "reveal.json: /objects/3/components/0/Four_a: object \"/Sign\", MovingArrows, field \"Four_a\" is not "
      "set"},
     // a good zone; the last ring of a chain showing a bare placeholder of its own
     {"/Good", "\"one_a\"", "/LastRing"}},
    {"bus.json",
     {"bus.json: /objects/3/components/0/Bus_go3_1: object \"/Bus\", Player, field \"Bus_go3_1\", \"/Car\", "
      "has no "
      "WaypointFollower",
      "bus.json: /objects/3/components/0/studends/0: object \"/Bus\", Player, field \"studends\", entry 0, "
      "\"/Student\", has no Animator",
      "bus.json: /objects/3/components/0/studends/1: object \"/Bus\", Player, field \"studends\", entry 1 is "
      "not set",
      "bus.json: /objects/3/components/0/Bus_go4_1: object \"/Bus\", Player, field \"Bus_go4_1\" is not set"},
     {"Bus_go2_1", "buscomming", "barier_1", "\"checkpoints_1\""}},
};

// Names each test after its fixture without the extension, "tags.json" giving "tags". GoogleTest
// accepts only letters, digits and underscores in these names, so a fixture file called
// "two-words.json" would not do, and two fixtures may not share a stem.
INSTANTIATE_TEST_SUITE_P(Validate, Faults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return fs::path(info.param.fixture).stem().string(); });

TEST(Validate, CleanBuildListPassesAndSaysHowLongItTook) {
    // The command is a separate process and takes its assets folder from the environment. The
    // variable is removed straight after the run so that later tests in this process do not
    // inherit it.
    setenv("BUSGAME_ASSETS", (fixtures() / "clean").c_str(), 1);
    auto r = test::run_busgame("validate");
    unsetenv("BUSGAME_ASSETS");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("ok      menu"), std::string::npos) << r.out;
    // The text stops before the duration, which differs from run to run.
    EXPECT_NE(r.out.find("validate: 2 scenes, 0 problems in "), std::string::npos) << r.out;
}

TEST(Validate, FaultsFailTheRunWithFileAndPlace) {
    // The process id keeps test processes running at the same time out of each other's folder.
    auto dir = fs::temp_directory_path() / ("busgame-validate-" + std::to_string(::getpid()));
    // Made first, because copy_file does not create the folders it copies into.
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "audio");
    // The real clip is needed: without it, uses of "click" would add problems to the count
    // expected below. Overwriting lets the test run over a folder left by an earlier, interrupted
    // run.
    fs::copy_file(fixtures() / "clean" / "audio" / "click.ogg", dir / "audio" / "click.ogg",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fixtures() / "faults" / "buttons.json", dir / "scenes" / "buttons.json",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fixtures() / "faults" / "assets.json", dir / "scenes" / "assets.json",
                  fs::copy_options::overwrite_existing);
    // The stream is a temporary, closed at the end of this statement, so the list is complete on
    // disk before the command reads it.
    std::ofstream(dir / "scenes" / "build.json")
        << R"({"scenes": [{"name": "b", "file": "buttons.json"}, {"name": "a", "file": "assets.json"}]})";
    setenv("BUSGAME_ASSETS", dir.c_str(), 1);
    auto r = test::run_busgame("validate");
    unsetenv("BUSGAME_ASSETS");
    // Cleaned up before the checks, which need only the exit code and output held in `r`.
    fs::remove_all(dir);
    // One problem comes from each scene: a button with no binding in "b" and a clip with no file
    // in "a". The exit code is 1 for the run as a whole.
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("BROKEN  b"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("buttons.json: /objects/1/children/0/components/1: "), std::string::npos) << r.out;
    // a missing clip is a problem, the two unknown materials are warnings
    EXPECT_NE(r.out.find("validate: 2 scenes, 2 problems, 2 warnings in "), std::string::npos) << r.out;
}

} // namespace
