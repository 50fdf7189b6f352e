// The JSON Schema that `busgame validate --json-schema` writes, checked with Debian's
// python3-jsonschema: every committed scene and every fixture the loader accepts passes it, and
// it refuses what the loader refuses for the format's own reasons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/standard_services.h"
#include "tests/platform/harness.h"

namespace {

namespace fs = std::filesystem;

// One folder per process, shared by the tests in it. Asking again is harmless, as
// create_directories accepts a folder that exists.
fs::path temp_dir() {
    auto dir = fs::temp_directory_path() / ("busgame-schema-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// The distribution's interpreter, where the distribution's jsonschema lives.
std::string python() {
    // Another python3 earlier on the PATH may lack the jsonschema package, so the fixed path is
    // tried first.
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// "ok" or "invalid ...: why", by file, from one run of the checker.
std::map<std::string, std::string> check(const fs::path& schema, const std::vector<fs::path>& files) {
    // All files go to one run of the script, which saves starting Python and reading the schema
    // once per file.
    std::string cmd = python() + " " +
                      (fs::path(BUSGAME_SOURCE_DIR) / "tests/validate/check_schema.py").string() + " " +
                      schema.string();
    for (auto& f : files)
        cmd += " '" + f.string() + "'";
    cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    // fread returns 0 at the end of the output, which ends the loop. Reading to the end before
    // pclose also keeps the script from blocking on a full pipe.
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p))
        out.append(buf.data(), n);
    // The script must exit with 0 even when it finds invalid files, as the refusal test comes
    // through here too. Another code means the checker itself failed, for example on a missing
    // package.
    EXPECT_EQ(pclose(p), 0) << out;
    std::map<std::string, std::string> result;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Each line is matched against the full path of each file, with ": " closing the name in
        // the invalid form, so a path that begins like another cannot take its line. Other output
        // is ignored. A file without a line is left out of the map; looking it up gives an empty
        // string, which counts as neither "ok" nor "invalid ".
        for (auto& f : files) {
            std::string name = f.string();
            if (line == "ok " + name)
                result[name] = "ok";
            else if (line.rfind("invalid " + name + ": ", 0) == 0)
                result[name] = line;
        }
    }
    // Catches a run that printed nothing recognisable.
    EXPECT_FALSE(result.empty()) << cmd << "\n" << out;
    return result;
}

// Has the game write its schema and returns the path. The file lies in the shared folder, so a
// second call in the same process writes to the same place.
fs::path write_schema() {
    fs::path schema = temp_dir() / "scene.schema.json";
    setenv("BUSGAME_ASSETS", (fs::path(BUSGAME_FIXTURES) / "validate" / "clean").c_str(), 1);
    auto r = test::run_busgame("validate --json-schema " + schema.string());
    unsetenv("BUSGAME_ASSETS");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::exists(schema)) << r.out;
    return schema;
}

// Asks the loader alone, without the content checks, and drops its messages. The new world keeps
// one file's result apart from the next.
bool loads(const fs::path& file) {
    engine::WorldOptions o;
    o.quiet = true;
    o.assets_dir = fs::path(BUSGAME_FIXTURES) / "validate" / "clean";
    engine::World world(o, engine::standard_services());
    std::vector<std::string> errors;
    return engine::SceneLoader(world).load(file, "x", 0, errors) != nullptr;
}

// A missing folder gives an empty list, so callers have to notice that nothing was found.
// "build.json" is left out because it lists scenes and is not one. Sorting makes the order the
// same everywhere, as directory iteration promises none.
std::vector<fs::path> scene_files(const fs::path& dir) {
    std::vector<fs::path> out;
    if (!fs::exists(dir)) return out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".json" && e.path().filename() != "build.json")
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SceneSchema, EveryCommittedSceneAndEveryLoadableFixturePasses) {
    fs::path schema = write_schema();
    // Committed scenes must load; fixtures that the loader refuses on purpose are not scenes.
    std::vector<fs::path> files;
    // A committed scene that does not load fails the test, but is still passed to the schema so
    // that both verdicts are seen.
    for (auto& f : scene_files(fs::path(BUSGAME_SOURCE_DIR) / "assets" / "scenes")) {
        EXPECT_TRUE(loads(f)) << f;
        files.push_back(f);
    }
    std::size_t fixtures = 0;
    for (auto& f : scene_files(BUSGAME_FIXTURES))
        if (loads(f)) {
            files.push_back(f);
            ++fixtures;
        }
    // Fixtures the loader refuses are skipped silently, so without this count a wrong folder or a
    // loader refusing everything would go unnoticed. At least nine must load.
    ASSERT_GT(fixtures, 8u); // the validate fixtures at least
    auto result = check(schema, files);
    // Comparing with "ok" shows the checker's reason on failure, and an empty string if the file
    // got no line.
    for (auto& f : files)
        EXPECT_EQ(result[f.string()], "ok") << f;
}

// Hand-edits the loader refuses for the format's own reasons: the schema refuses them too, so an
// editor marks them before the game is run.
TEST(SceneSchema, RefusesWhatTheFormatForbids) {
    // `name` is used for the file as well as in messages, so it has to be unique and fit for a
    // file name.
    struct Case {
        std::string name, scene;
    };
    // Small scenes, each named after its fault. Some differ from a valid scene by very little: the
    // binding asks for "Pause", while the cue names "pause" as a sequence, which it is not.
    const std::vector<Case> cases = {
        {"unknown_type", R"({"objects": [{"name": "A", "components": [{"type": "Lite"}]}]})"},
        {"unknown_field",
         R"({"objects": [{"name": "A", "components": [{"type": "Light", "brightness": 1}]}]})"},
        {"wrong_field_type",
         R"({"objects": [{"name": "A", "components": [{"type": "Light", "intensity": "hi"}]}]})"},
        {"state_not_settable",
         R"({"objects": [{"name": "A", "components": [{"type": "Player", "door": true}]}]})"},
        {"no_name", R"({"objects": [{"components": []}]})"},
        {"slash_in_name", R"({"objects": [{"name": "A/B"}]})"},
        {"unknown_object_key", R"({"objects": [{"name": "A", "colour": [1, 0, 0]}]})"},
        {"short_vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})"},
        {"binding_without_op",
         R"({"objects": [{"name": "A", "components": [{"type": "Button", "bindings": [{"target": "/A", "type": "Button"}]}]}]})"},
        {"binding_to_an_unknown_op",
         R"({"objects": [{"name": "A", "components": [{"type": "GameManager"}, {"type": "Button", "bindings": [{"target": "/A", "type": "GameManager", "op": "Pause"}]}]}]})"},
        {"cue_starting_what_is_no_sequence",
         R"({"objects": [{"name": "A", "components": [{"type": "GameManager"}, {"type": "StagedScene", "cues": [{"time": 1, "target": "/A", "type": "GameManager", "sequence": "pause"}]}]}]})"},
        {"cue_without_time",
         R"({"objects": [{"name": "A", "components": [{"type": "StagedScene", "cues": [{"target": "/A", "type": "GameManager", "op": "fail"}]}]}]})"},
        {"alpha_out_of_range", R"({"materials": {"m": {"alpha": 2}}, "objects": []})"},
        {"no_objects", R"({"templates": []})"},
        {"unknown_top_key", R"({"objects": [], "lights": []})"},
    };
    fs::path schema = write_schema();
    std::vector<fs::path> files;
    for (auto& c : cases) {
        files.push_back(temp_dir() / (c.name + ".json"));
        // The temporary stream is closed at the end of the statement, so loads() on the next line
        // reads the whole scene.
        std::ofstream(files.back()) << c.scene;
        // The loader is asked as well, so the schema cannot become stricter than the game on these
        // cases without the test showing it.
        EXPECT_FALSE(loads(files.back())) << c.name << ": the loader should refuse it too";
    }
    auto result = check(schema, files);
    // Results are looked up by path, with the same index for case and file. rfind(..., 0) gives 0
    // only when the line starts with "invalid ", so a file the checker never mentioned fails too.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(result[files[i].string()].rfind("invalid ", 0), 0u)
            << cases[i].name << ": " << result[files[i].string()];
}

} // namespace
