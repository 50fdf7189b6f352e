// Damaged files around the scenes: the build list, the material file and the clips. Every
// command says what is wrong in one line naming the file (exit 1 or 2), never aborts; no build
// list is no clean bill; a clip that cannot play is a problem, found without a sound device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/assets.h"
#include "tests/platform/harness.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes of a clip unchanged. A file that cannot be opened gives an empty
// string, which the size check in the clip test catches.
std::string read(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two folders up from the fixtures, where the game's own assets folder is found.
fs::path source() {
    return fs::path(BUSGAME_FIXTURES).parent_path().parent_path();
}

// An assets folder: the fixtures' clean one, changed by `damage`.
fs::path assets(const std::string& name, const std::function<void(const fs::path&)>& damage) {
    // concat adds "-dir" to the temporary file's name without a separator, so the folder stands
    // beside that file.
    auto dir = test::write_temp("assets-" + name, "").concat("-dir");
    // The name may have been used before: "damaged" serves every case of the first test. Clearing
    // the folder keeps one case's damage out of the next.
    fs::remove_all(dir);
    fs::copy(fs::path(BUSGAME_FIXTURES) / "validate" / "clean", dir, fs::copy_options::recursive);
    // Runs after the copy, so it can remove or replace files of a complete folder.
    damage(dir);
    return dir;
}

// Replaces the whole content. The temporary stream closes at the end of the statement, so a
// command started afterwards reads the full text.
void write(const fs::path& f, const std::string& text) {
    std::ofstream(f, std::ios::binary | std::ios::trunc) << text;
}

// Six kinds of damage, each tried with four commands: 24 runs, each of which must end with a
// single line naming the file.
TEST(DamagedAssets, EveryCommandSaysWhatIsWrongInOneLine) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        // A piece of the expected line. Where the rest would be the JSON parser's own words, only
        // the file name is required.
        const char* saying;
    };
    const Case cases[] = {
        {"a build list that is not JSON",
         [](const fs::path& d) { write(d / "scenes" / "build.json", "{\"scenes\": ["); }, "build.json: "},
        {"a build list of the wrong shape",
         [](const fs::path& d) { write(d / "scenes" / "build.json", "[1, 2]"); },
         "build.json: needs an array \"scenes\""},
        {"a build list that names a scene twice",
         [](const fs::path& d) {
             write(d / "scenes" / "build.json",
                   R"({"scenes": [{"name": "a", "file": "a.json"}, {"name": "a", "file": "b.json"}]})");
         },
         "build.json: /scenes/1: scene \"a\" is listed twice"},
        {"a material file that is not JSON",
         [](const fs::path& d) { write(d / "materials.json", "{\"road\": "); }, "materials.json: "},
        {"a material of the wrong type",
         [](const fs::path& d) { write(d / "materials.json", R"({"road": {"alpha": "opaque"}})"); },
         "materials.json: /road/alpha: expected a number from 0 to 1"},
        {"a build list that never ends",
         [](const fs::path& d) {
             // The copied list has to go first, since create_symlink fails on a path that exists.
             fs::remove(d / "scenes" / "build.json");
             // /dev/zero never reaches an end, so the reader has to stop at its size limit.
             fs::create_symlink("/dev/zero", d / "scenes" / "build.json");
         },
         "build.json: more than 16 MB"},
    };
    for (const Case& c : cases) {
        auto dir = assets("damaged", c.damage);
        for (const char* command : {"validate", "map --level 1 -o /dev/null", "drive", "play"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + command);
            // Without the display variables even "play" runs with no window to open. timeout ends
            // a run that hangs with code 124, and a crash gives a code above 128, so neither can
            // pass for the 1 or 2 required below.
            auto r = test::run_shell(test::memory_bound() +
                                     "env -u DISPLAY -u WAYLAND_DISPLAY BUSGAME_ASSETS=" + dir.string() +
                                     " timeout 60 " + BUSGAME_EXE + " --data-dir " + (dir / "data").string() +
                                     " " + command + " < /dev/null 2>&1");
            EXPECT_TRUE(r.code == 1 || r.code == 2) << r.code << ": " << r.out;
            EXPECT_NE(r.out.find(c.saying), std::string::npos) << r.out;
            // Standard error is merged into the output, so exactly one newline means one line over
            // both streams.
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        }
    }
}

TEST(DamagedAssets, NoBuildListIsNoCleanBill) {
    auto dir = assets("no-list", [](const fs::path& d) { fs::remove(d / "scenes" / "build.json"); });
    for (const char* command : {"validate", "play"}) {
        SCOPED_TRACE(command);
        auto r = test::run_shell("env -u DISPLAY -u WAYLAND_DISPLAY BUSGAME_ASSETS=" + dir.string() +
                                 " timeout 60 " + BUSGAME_EXE + " --data-dir " + (dir / "data").string() +
                                 " " + command + " 2>&1");
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("build.json: no scene"), std::string::npos) << r.out;
        // A report of "0 problems" would read as a pass although no scene was looked at.
        EXPECT_EQ(r.out.find("0 problems"), std::string::npos) << r.out;
    }
}

TEST(DamagedAssets, AClipThatCannotPlayIsAProblem) {
    const std::string good = read(source() / "assets" / "audio" / "button_click.ogg");
    // The cuts and the flipped byte below need a real clip; an unread file would be empty and stop
    // the test here.
    ASSERT_GT(good.size(), 200u);
    // An empty answer means the clip can play; otherwise the answer is the reason.
    EXPECT_EQ(engine::ogg_vorbis_problem(good), "");
    std::string flipped = good;
    // One bit changed in the middle leaves the length and the start of the file intact, so the
    // checksum has to find it.
    flipped[good.size() / 2] ^= 0x40;
    std::string other = good;
    // Both words have six letters, so nothing after them moves.
    other.replace(other.find("vorbis"), 6, "theora");
    const std::pair<std::string, const char*> cases[] = {
        {"", "an empty file"},
        {"not a sound at all", "not an Ogg file"},
        {good.substr(0, good.size() - 10), "cut short"},
        {good.substr(0, good.size() / 2), "cut short"},
        {flipped, "checksum does not match"},
        {good + good, "data after the last page"},
        {other, ""}, // its checksum no longer fits, or it is not Vorbis: either way refused
    };
    for (auto& [bytes, saying] : cases) {
        std::string why = engine::ogg_vorbis_problem(bytes);
        // This check carries the last case: its expected text is empty, and an empty text is found
        // in any answer.
        EXPECT_FALSE(why.empty()) << saying;
        EXPECT_NE(why.find(saying), std::string::npos) << why;
    }
    // From the command line: validate names the clip's file and fails.
    auto dir = assets("clip", [&](const fs::path& d) { write(d / "audio" / "click.ogg", flipped); });
    // The clip in this folder is the one with the flipped bit, so the file exists and only its
    // content is at fault.
    auto r = test::run_shell("BUSGAME_ASSETS=" + dir.string() + " " + BUSGAME_EXE + " validate 2>&1");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("audio/click.ogg does not play: page "), std::string::npos) << r.out;
}

} // namespace
