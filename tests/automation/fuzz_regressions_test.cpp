// Every input a fuzzer once broke the engine with, replayed as the fuzzers run them
// (fuzz/inputs.h). New reproducers go into tests/fixtures/fuzz_regressions/<target>/.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fuzz/inputs.h"
#include "platform/services/standard_services.h"

namespace {

// The list is sorted because directory iteration has no specified order, and inputs that share a
// world should run in the same sequence each time. A missing folder throws and so fails the test,
// while an empty one gives no inputs.
std::vector<std::filesystem::path> inputs(const char* target) {
    std::vector<std::filesystem::path> files;
    auto dir = std::filesystem::path(BUSGAME_FIXTURES) / "fuzz_regressions" / target;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode keeps the input exact, including zero bytes and line endings. An empty file gives an
// empty string.
std::string bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each checker returns a complaint, or an empty string when it has none. One world and driver
// serve the whole run, so state left by one input is still there for the next.
TEST(FuzzRegressions, ReplayThroughTheSceneLoaderTheDriverAndThePreferences) {
    engine::World world(fuzz::world_options(BUSGAME_FIXTURES), engine::standard_services());
    engine::Driver driver(world);
    for (auto& f : inputs("scene"))
        EXPECT_EQ(fuzz::scene_input(world, bytes(f)), "") << f;
    for (auto& f : inputs("driver"))
        EXPECT_EQ(fuzz::driver_input(driver, bytes(f)), "") << f;
    for (auto& f : inputs("pref"))
        EXPECT_EQ(fuzz::pref_input(world, driver, bytes(f)), "") << f;
}

// The recording checker needs a world to work on; the other three take just the bytes.
TEST(FuzzRegressions, ReplayThroughTheRecordingTraceScriptAndAssetReaders) {
    engine::World world(fuzz::world_options(BUSGAME_FIXTURES), engine::standard_services());
    for (auto& f : inputs("recording"))
        EXPECT_EQ(fuzz::recording_input(world, bytes(f)), "") << f;
    for (auto& f : inputs("trace"))
        EXPECT_EQ(fuzz::trace_input(bytes(f)), "") << f;
    for (auto& f : inputs("script"))
        EXPECT_EQ(fuzz::script_input(bytes(f)), "") << f;
    for (auto& f : inputs("assets"))
        EXPECT_EQ(fuzz::assets_input(bytes(f)), "") << f;
}

TEST(FuzzRegressions, SoundInputsPassTheCheckers) {
    // The checkers are not so strict that sound inputs fail them.
    engine::World world(fuzz::world_options(BUSGAME_FIXTURES), engine::standard_services());
    engine::Driver driver(world);
    EXPECT_EQ(fuzz::scene_input(world, R"({"objects":[{"name":"a"}]})"), "");
    // The explicit length of 10 keeps the zero byte after the nine letters, where a plain C string
    // would end. That byte parts the key from the value, so the next line reads 12 under
    // TotalCash.
    EXPECT_EQ(fuzz::pref_input(world, driver, std::string("TotalCash\0", 10) + "12"), "");
    EXPECT_EQ(world.prefs().get("TotalCash"), 12);
    EXPECT_EQ(fuzz::driver_input(driver, R"({"cmd":"time"})"), "");
    // Two steps up from the fixtures folder is the source root, from which the seeds, scripts and
    // assets below are found.
    auto source = std::filesystem::path(BUSGAME_FIXTURES).parent_path().parent_path();
    EXPECT_EQ(fuzz::recording_input(world, bytes(source / "fuzz" / "seeds" / "recording" / "level2.rec")),
              "");
    EXPECT_EQ(fuzz::trace_input(bytes(std::filesystem::path(BUSGAME_FIXTURES) / "replay" / "trace.jsonl")),
              "");
    EXPECT_EQ(fuzz::script_input(bytes(source / "tests" / "window" / "smoke.script")), "");
    // The checker's input is one leading byte followed by the file's content. The byte is built by
    // count because a literal starting with zero would be taken as empty.
    EXPECT_EQ(fuzz::assets_input(std::string(1, '\0') + bytes(source / "assets" / "scenes" / "build.json")),
              "");
    EXPECT_EQ(fuzz::assets_input(std::string(1, '\1') + bytes(source / "assets" / "materials.json")), "");
    // A real recording is accepted whole: the checker does not pass it by refusing it.
    EXPECT_NO_THROW(
        engine::parse_recording(bytes(source / "fuzz" / "seeds" / "recording" / "level2.rec"), "x"));
    // The trace must also yield a real drawing, so accepting it by producing nothing would fail
    // here.
    EXPECT_FALSE(
        app::draw_timeline(bytes(std::filesystem::path(BUSGAME_FIXTURES) / "replay" / "trace.jsonl"), "t")
            .svg.empty());
}

} // namespace
